/*
 * Keeps the open project's asset list and category choices in step with the store, where members
 * have their own copies. Loading reads the signed-in user's copy, and a generation number decides
 * which of several overlapping loads may fill the lists. Edits, renames and removals change the
 * local list first and then write, while a new asset is listed only after the user's own copy is
 * written. A failed write ends in a message and a full reload. The operations hold a shared
 * pointer to the controller across suspensions, so it must be owned by a std::shared_ptr.
 */
#include "controllers/assets_controller.h"

#include "controllers/member_fan_out.h"
#include "controllers/project_controller.h"
#include "models/field_reader.h"
#include "models/asset_address.h"
#include "models/asset_categories.h"
#include "services/snack_bars.h"
#include "state/service_locator.h"
#include "state/platform.h"
#include "store/typed_listing.h"
#include "values/paths.h"
#include "values/platform_error.h"

#include <QDateTime>
#include <QDesktopServices>

#include <exception>
#include <utility>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

const QString kInvalidCategoryName = u"Please enter a valid category name"_s;

QString memberUidOf(const QVariantMap &member)
{
    return fields::textOr(member, u"uid"_s);
}

// The creation time as stored: the first ten digits of the milliseconds since 1970.
QString createdNow()
{
    return QString::number(QDateTime::currentMSecsSinceEpoch()).left(10);
}

} // namespace

AssetsController::AssetsController() : AssetsController(ServiceLocator::instance().findOrCreate<ProjectController>())
{
}

AssetsController::AssetsController(std::shared_ptr<ProjectController> projects)
    : urlOpener([](const QUrl &address) { return QDesktopServices::openUrl(address); }), m_projects(std::move(projects))
{
    m_assetCategories.set(assetCategoryChoices({}));
    // Every opening of a project reloads its assets.
    connect(m_projects.get(), &ProjectController::projectOpened, this, [this] { getProjectAssets(); });
}

AssetsController::~AssetsController() = default;

bool AssetsController::assetFilesReady() const
{
    // The address is empty until the upload has succeeded, and a name without a progress entry
    // counts as 0 percent. Progress alone is not enough, since rounding can show 100 before the
    // address is there. With no picked files the loop finds nothing and the answer is true.
    for (const AssetFile &file : m_assetFiles) {
        if (file.urlDownload.isEmpty() || m_assetFileProgress.get(file.filename, 0) < 100)
            return false;
    }
    return true;
}

std::optional<Asset> AssetsController::assetWithId(const QString &assetID) const
{
    for (const Asset &asset : m_assets) {
        if (asset.assetID.value_or(QString()) == assetID)
            return asset;
    }
    return std::nullopt;
}

// ----- loading -----

QCoro::Task<> AssetsController::getProjectAssets()
{
    // Raising the number makes a load that is still running outdated: if load 1 is reading when
    // load 2 starts, load 1 later compares 1 with 2 and leaves the lists alone.
    return loadAssets(shared_from_this(), ++m_loadGeneration);
}

QCoro::Task<> AssetsController::loadAssets(std::shared_ptr<AssetsController> self, quint64 generation)
{
    // Set before the first suspension, so that applyChange holds back changes that arrive during
    // the read.
    self->m_loading = true;
    self->m_loadFailed = false;
    self->m_assets.clear();
    self->m_assetCategories.clear();
    QList<Asset> assets;
    try {
        const OpenProject open = self->openProject();
        QCoro::Task<QList<Asset>> read =
            queryRecords<Asset>(platform().store, paths::assets(open.owner, open.department, open.project),
                                u"created"_s, SortOrder::Descending, &Asset::fromCbor);
        assets = co_await std::move(read);
    } catch (const std::exception &) {
        if (generation != self->m_loadGeneration)
            co_return;
        self->m_assetCategories.set(assetCategoryChoices({}));
        self->m_loading = false;
        self->m_loadFailed = true;
        showErrorSnackBar(kSomethingWentWrong);
        co_return;
    }
    // A newer load (another project opened) owns the lists now.
    if (generation != self->m_loadGeneration)
        co_return;
    // The categories are built first because the next line moves the assets away.
    self->m_assetCategories.set(assetCategoryChoices(assets));
    self->m_assets.set(std::move(assets));
    self->m_loading = false;
    self->notifyObservers();
    // The held changes are applied only once the loaded list is in place, which would otherwise
    // overwrite them. The exchange empties the member, so the next load does not apply them again.
    for (const ChangeEvent &event : std::exchange(self->m_heldChanges, {}))
        self->applyAssetChange(event);
}

// ----- writes -----

void AssetsController::addCategory(const QString &category)
{
    if (!m_assetCategories().contains(category))
        m_assetCategories.append(category);
}

void AssetsController::moveToTop(Asset asset)
{
    // Read before the lambda below moves the asset away. Removing the id before prepending keeps
    // one entry per id; for a new asset there is nothing to remove.
    const QString id = asset.assetID.value_or(QString());
    m_assets.modify([&](QList<Asset> &list) {
        list.removeIf([&](const Asset &a) { return a.assetID.value_or(QString()) == id; });
        list.prepend(std::move(asset));
    });
}

QCoro::Task<> AssetsController::addNewAsset(QString category, QString path, QString pathName, QString type)
{
    auto self = shared_from_this();
    if (!isAllowedCategoryName(category)) {
        showErrorSnackBar(kInvalidCategoryName);
        co_return;
    }
    addCategory(category);
    Asset asset;
    asset.path = path;
    asset.pathName = pathName;
    asset.created = createdNow();
    asset.type = type;
    asset.assetCategory = category;
    const OpenProject open = openProject();
    std::vector<StartedWrite> writes;
    bool failed = false;
    try {
        // One id for every copy.
        asset.assetID = platform().store->newId(paths::assets(open.owner, open.department, open.project));
        const QVariantMap doc = asset.toJson();
        // The members get the same document under the same id, which lets later edits and removals
        // address each copy by that id.
        MemberFanOut fanOut = MemberFanOut::start(m_projects->projectMembers()(), [&](const QVariantMap &member) {
            return platform().store->replace(
                paths::assets(memberUidOf(member), open.department, open.project).document(*asset.assetID), doc);
        });
        failed = bool(fanOut.startError());
        writes = fanOut.takeWrites();
    } catch (const std::exception &) {
        failed = true;
    }
    // Lives until the coroutine ends, so a reload after a failure still counts as pending and
    // writesSettled comes after it.
    const PendingWrites pending(self);
    // The asset is listed once the signed-in user's own copy holds it.
    auto own = std::find_if(writes.begin(), writes.end(), [&](const StartedWrite &w) { return w.memberUid == open.owner; });
    if (own != writes.end()) {
        // Moved out and erased so that waitAll does not get a write that is already awaited here.
        // The move comes first because erasing invalidates the iterator.
        StartedWrite ownWrite = std::move(*own);
        writes.erase(own);
        try {
            co_await std::move(ownWrite.write);
            moveToTop(asset);
            notifyObservers();
        } catch (const std::exception &) {
            // Only noted here: the other members' writes are awaited first, and one report covers
            // all failures.
            failed = true;
        }
    }
    QCoro::Task<FanOutOutcome> others = MemberFanOut::waitAll(std::move(writes));
    const FanOutOutcome outcome = co_await std::move(others);
    if (failed || !outcome.succeeded()) {
        QCoro::Task<> report = reportFailedWrites();
        co_await std::move(report);
    }
}

QCoro::Task<> AssetsController::editAsset(QString category, QString assetID, QString path, QString pathName,
                                          QString type)
{
    auto self = shared_from_this();
    if (!isAllowedCategoryName(category)) {
        showErrorSnackBar(kInvalidCategoryName);
        co_return;
    }
    addCategory(category);
    Asset asset;
    asset.path = path;
    asset.pathName = pathName;
    asset.created = createdNow();
    asset.type = type;
    asset.assetID = assetID;
    asset.assetCategory = category;
    // A renewed creation time: the asset moves to the top, here and at the next load.
    moveToTop(asset);
    notifyObservers();
    const OpenProject open = openProject();
    const QVariantMap doc = asset.toJson();
    const MemberFanOut::MakeWrite rewrite = [open, assetID, doc](const QVariantMap &member) {
        return platform().store->merge(paths::assets(memberUidOf(member), open.department, open.project).document(assetID),
                                       doc);
    };
    // Temporaries stay out of co_await expressions (g++ 12 destroys them twice there).
    QCoro::Task<> writes = writeEveryCopy(rewrite);
    co_await std::move(writes);
}

QCoro::Task<> AssetsController::editCategoryName(QString newName, QString oldName)
{
    auto self = shared_from_this();
    if (!isAllowedCategoryName(newName)) {
        showErrorSnackBar(kInvalidCategoryName);
        co_return;
    }
    // The ids are gathered while the local list is changed, because afterwards the renamed assets
    // cannot be told from those already filed under the new name.
    QStringList renamed;
    m_assets.modify([&](QList<Asset> &list) {
        for (Asset &asset : list) {
            if (assetCategoryOf(asset) == oldName) {
                asset.assetCategory = newName;
                renamed.append(asset.assetID.value_or(QString()));
            }
        }
    });
    notifyObservers();
    const OpenProject open = openProject();
    const QList<QVariantMap> members = m_projects->projectMembers()();
    const QVariantMap change{{u"assetCategory"_s, newName}};
    const PendingWrites pending(self);
    // One update after another, asset by asset and member by member; the first failure stops the renaming.
    for (const QString &id : renamed) {
        // Three assets and two members make up to six updates in a row. If the fourth fails, the
        // first three stay stored, and the reload shows what the user's own copy then holds.
        for (const QVariantMap &member : members) {
            MemberFanOut one = MemberFanOut::start({member}, [&](const QVariantMap &m) {
                return updateIfPresent(paths::assets(memberUidOf(m), open.department, open.project).document(id),
                                       change);
            });
            QCoro::Task<FanOutOutcome> wait = MemberFanOut::waitAll(one.takeWrites());
            const FanOutOutcome outcome = co_await std::move(wait);
            if (one.startError() || !outcome.succeeded()) {
                QCoro::Task<> report = reportFailedWrites();
        co_await std::move(report);
                co_return;
            }
        }
    }
}

QCoro::Task<> AssetsController::deleteProjectAsset(QString assetID)
{
    auto self = shared_from_this();
    m_assets.removeIf([&](const Asset &a) { return a.assetID.value_or(QString()) == assetID; });
    notifyObservers();
    const OpenProject open = openProject();
    // The stored file of a file asset stays where it is.
    const MemberFanOut::MakeWrite remove = [open, assetID](const QVariantMap &member) {
        return platform().store->remove(paths::assets(memberUidOf(member), open.department, open.project).document(assetID));
    };
    QCoro::Task<> writes = writeEveryCopy(remove);
    co_await std::move(writes);
}

QCoro::Task<> AssetsController::writeEveryCopy(MemberFanOut::MakeWrite makeWrite)
{
    auto self = shared_from_this();
    const PendingWrites pending(self);
    MemberFanOut fanOut = MemberFanOut::start(m_projects->projectMembers()(), makeWrite);
    // Writes that did start are awaited even when another could not start, so the reload does not
    // read the store while they are still running.
    QCoro::Task<FanOutOutcome> wait = MemberFanOut::waitAll(fanOut.takeWrites());
    const FanOutOutcome outcome = co_await std::move(wait);
    if (fanOut.startError() || !outcome.succeeded()) {
        QCoro::Task<> report = reportFailedWrites();
        co_await std::move(report);
    }
}

QCoro::Task<> AssetsController::updateIfPresent(DocumentPath path, QVariantMap change)
{
    // Turning NotFound into success matters to the renaming, which would otherwise stop at the
    // first member without the asset. Other errors go on to the caller.
    try {
        QCoro::Task<> update = platform().store->update(std::move(path), std::move(change));
        co_await std::move(update);
    } catch (const PlatformError &error) {
        // A copy without this asset has nothing to rename.
        if (error.kind() != PlatformError::Kind::NotFound)
            throw;
    }
}

QCoro::Task<> AssetsController::reportFailedWrites()
{
    auto self = shared_from_this();
    // The list must not show what was never stored.
    showErrorSnackBar(kSomethingWentWrong);
    // Reading the stored state again replaces undoing the local change. It takes a new generation,
    // so it also outdates a load that began before the failure.
    QCoro::Task<> reload = getProjectAssets();
    co_await std::move(reload);
}

bool AssetsController::openAsset(const Asset &asset) const
{
    const std::optional<QUrl> address = openableAssetAddress(asset.path.value_or(QString()), platform().locations.filesDir());
    if (!address)
        return false;
    // An empty std::function throws when called, so a missing opener counts as not opened.
    return urlOpener && urlOpener(*address);
}

// The values are copied out, so an operation keeps writing to the project it began with when
// another one is opened while it waits.
AssetsController::OpenProject AssetsController::openProject() const
{
    return {m_projects->ownerUid()(), m_projects->departmentId()(), m_projects->projectId()()};
}

void AssetsController::PendingWrites::release()
{
    // The weak pointer lets a count end after the controller is gone without touching it. With two
    // operations pending, the first release goes from 2 to 1 silently, and the second reaches 0
    // and emits the signal.
    if (auto c = controller.lock(); c && --c->m_pendingWrites == 0)
        Q_EMIT c->writesSettled();
}

} // namespace velmo
