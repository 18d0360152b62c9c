/*
 * Pins down what the service locator promises about lifetime: a second put of a type returns the
 * first instance, removeAll spares a registration made with the permanent flag while remove by
 * type does not, and ownership is shared with the callers. The locator is one object for the whole
 * process, so the fixture resets it before and after each test; otherwise a registration would
 * leak into the next one.
 */
#include "controllers/auth_controller.h"
#include "controllers/department_controller.h"
#include "controllers/profile_controller.h"
#include "controllers/project_controller.h"
#include "state/service_locator.h"

#include <gtest/gtest.h>

using namespace velmo;

namespace {

class ServiceLocatorTest : public ::testing::Test {
protected:
    void SetUp() override { ServiceLocator::instance().reset(); }
    void TearDown() override { ServiceLocator::instance().reset(); }
    ServiceLocator &locator = ServiceLocator::instance();
};

} // namespace

TEST_F(ServiceLocatorTest, RegisteringATypeAgainKeepsTheInstanceAndItsState)
{
    auto first = locator.put(std::make_shared<ProfileController>());
    first->pointAtUser(QStringLiteral("u1"));
    first->selectProjectCategory(ProfileController::kOpticalDesign);

    // The controller passed here is dropped, because put hands back the one already registered.
    // That is why the user and category set through first can be read through second.
    auto second = locator.put(std::make_shared<ProfileController>());
    EXPECT_EQ(second, first);
    EXPECT_EQ(locator.find<ProfileController>(), first);
    EXPECT_EQ(second->profileUid()(), QStringLiteral("u1"));
    EXPECT_EQ(second->selectedProjectCategory()(), ProfileController::kOpticalDesign);
}

TEST_F(ServiceLocatorTest, PermanentRegistrationsSurviveRemoveAll)
{
    auto auth = locator.put(std::make_shared<AuthController>(), true);
    // Gives the instance a state to recognise it by: the value 2 checked below shows that the
    // object itself survived, not just its type.
    auth->togglePasswordVisibility();
    locator.put(std::make_shared<ProfileController>());
    locator.put(std::make_shared<DepartmentController>());
    locator.put(std::make_shared<ProjectController>());

    locator.removeAll();

    EXPECT_EQ(locator.find<AuthController>(), auth);
    EXPECT_EQ(locator.find<AuthController>()->passwordVisibility()(), 2);
    EXPECT_EQ(locator.find<ProfileController>(), nullptr);
    EXPECT_EQ(locator.find<DepartmentController>(), nullptr);
    EXPECT_EQ(locator.find<ProjectController>(), nullptr);
}

TEST_F(ServiceLocatorTest, FindOrCreateRegistersOnceAndAfterRemovalAFreshOne)
{
    auto created = locator.findOrCreate<DepartmentController>();
    ASSERT_NE(created, nullptr);
    created->searchDepartments(QStringLiteral("eng"));
    EXPECT_EQ(locator.findOrCreate<DepartmentController>(), created);

    locator.removeAll();
    auto fresh = locator.findOrCreate<DepartmentController>();
    // The test still owns created, so its address cannot have been reused and unequal pointers
    // prove a new object.
    EXPECT_NE(fresh, created);
    EXPECT_EQ(fresh->departmentSearchText()(), QString());
    EXPECT_EQ(fresh->departmentIconCode()(), 57763);
}

TEST_F(ServiceLocatorTest, RemovingByTypeDropsEvenAPermanentRegistration)
{
    locator.put(std::make_shared<AuthController>(), true);
    locator.remove<AuthController>();
    EXPECT_FALSE(locator.isRegistered<AuthController>());
}

TEST_F(ServiceLocatorTest, AnInstanceHeldElsewhereOutlivesItsRemoval)
{
    auto held = locator.put(std::make_shared<ProjectController>());
    held->pointAt(QString(), QStringLiteral("p1"), QString());
    locator.removeAll();
    EXPECT_EQ(held->projectId()(), QStringLiteral("p1"));
}
