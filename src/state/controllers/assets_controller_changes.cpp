/*
 * Brings single asset changes from the store into the list the controller already shows. A change
 * for another project is dropped, one that arrives during a load waits in m_heldChanges until
 * loadAssets applies it, and the rest are removed, replaced or inserted at once. An added or
 * altered asset also rebuilds the category choices.
 */
#include "controllers/assets_controller.h"

#include "controllers/change_place.h"
#include "controllers/project_controller.h"
#include "models/asset_categories.h"
#include "models/field_reader.h"
#include "store/value_order.h"

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// Newest first, as the store orders them by "created".
bool createdAfter(const Asset &a, const Asset &b)
{
    return compareValues(fields::toVariant(a.created), fields::toVariant(b.created)) > 0;
}

} // namespace

void AssetsController::applyChange(const ChangeEvent &event)
{
    const ChangePlace place = ChangePlace::of(event.path);
    if (place.level != ChangePlace::Level::ProjectItem || place.collection != "assets"_L1
        || !place.inProject(m_projects->ownerUid()(), m_projects->departmentId()(), m_projects->projectId()()))
        return;
    if (m_loading())
        m_heldChanges.append(event);
    else
        applyAssetChange(event);
}

void AssetsController::applyAssetChange(const ChangeEvent &event)
{
    const QString id = event.path.id();
    const QList<Asset> &shown = m_assets();
    qsizetype index = -1;
    for (qsizetype i = 0; i < shown.size(); ++i) {
        if (shown.at(i).assetID.value_or(id) == id) {
            index = i;
            break;
        }
    }
    if (event.kind == ChangeEvent::Kind::Removed) {
        if (index >= 0) {
            m_assets.removeAt(index);
            notifyObservers();
        }
        return; // its category stays a choice until the next load
    }

    Asset asset = Asset::fromSnap(event.document);
    // The id from the path stands in when the document carries none, so later lookups by id find
    // the entry.
    if (!asset.assetID)
        asset.assetID = id;
    // An equal document leaves everything as it is, so observers are not called for nothing.
    if (index >= 0 && shown.at(index) == asset)
        return;
    if (index >= 0 && shown.at(index).created == asset.created) {
        m_assets.replaceAt(index, asset);
    } else {
        m_assets.modify([&](QList<Asset> &list) {
            if (index >= 0)
                list.removeAt(index);
            qsizetype at = 0;
            // Entries with an equal time are passed over: into 30, 20, 10 a new 20 goes behind the
            // old one, at index 2. An asset older than all others ends up at the back.
            while (at < list.size() && !createdAfter(asset, list.at(at)))
                ++at;
            list.insert(at, asset);
        });
    }
    // The choices as a load would make them, keeping those only this screen added.
    QStringList choices = assetCategoryChoices(m_assets());
    for (const QString &category : m_assetCategories()) {
        if (!choices.contains(category))
            choices.append(category);
    }
    if (choices != m_assetCategories())
        m_assetCategories.set(choices);
    notifyObservers();
}

} // namespace velmo
