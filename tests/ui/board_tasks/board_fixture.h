/*
 * Puts a DashboardMainSection on a route of its own and pushes that route, so tests work with real
 * columns and lists inside a window. SetUp seeds the project first and then builds the page; a
 * derived fixture must call it before using section, column() or list(). Tests then seed tasks and
 * call draw() before relying on geometry.
 */
#pragma once

// The board on a screen of its own in the shown window, over the real store.

#include "support/project_seed.h"
#include "tasks_fixture.h"

#include "board/kanban_column.h"
#include "board/list_of_tasks.h"
#include "dashboard/dashboard_main_section.h"

#include <QPixmap>
#include <QVBoxLayout>

namespace velmo::test {

inline QString s(const char *text)
{
    return QString::fromUtf8(text);
}

class Board : public TasksWindowFixture {
protected:
    void SetUp() override
    {
        TasksWindowFixture::SetUp();
        Project p;
        p.title = s("Lens");
        p.subtitle = s("Optical bench");
        p.lead = QString();
        p.copilot = QString();
        seedProject(*controller, *harness.store, p);
        Navigator::instance().registerRoute(s("tasksBoard"), [this](const QVariantMap &) -> QWidget * {
            auto *page = new QWidget;
            auto *layout = new QVBoxLayout(page);
            layout->setContentsMargins(0, 0, 0, 0);
            section = new DashboardMainSection(page);
            layout->addWidget(section);
            return page;
        });
        Navigator::instance().push(s("tasksBoard"));
        flush();
        ASSERT_NE(section, nullptr);
    }
    KanbanColumn *column(int i) const { return section->columns().at(i); }
    ListOfTasks *list(int i) const { return column(i)->list(); }
    // Lays the board out and paints it once.
    void draw()
    {
        flush();
        QPixmap canvas(window->size());
        window->render(&canvas);
    }
    QPoint cardCentre(ListOfTasks *view, int row) const
    {
        return view->visualRect(view->model()->index(row, 0)).center();
    }
    // The position is in viewport coordinates, the same as visualRect gives.
    void clickCard(ListOfTasks *view, QPoint pos)
    {
        QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, pos);
        flush();
    }

    // Set by the route's builder when the page is pushed, and owned by that page. It stays null if
    // the builder never ran, which SetUp checks.
    DashboardMainSection *section = nullptr;
};

} // namespace velmo::test
