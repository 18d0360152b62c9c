/*
 * Builds a form with address and name for a link, or name alone for a file, and hands the accepted
 * edit to the controller. The kind is settled once in the constructor and then steers the rows,
 * the check used and the type sent. submit() reads the fields through draft() and judges them
 * against the copy of the asset kept at construction.
 */
#include "assets/edit_asset_dialog.h"

#include "assets/field_name.h"
#include "controllers/assets_controller.h"
#include "kit/pop_up_text_field.h"
#include "models/asset_types.h"

namespace velmo {

using namespace Qt::StringLiterals;

EditAssetDialog::EditAssetDialog(std::shared_ptr<AssetsController> controller, const Asset &asset, QWidget *parent)
    : AssetFormDialog(u"EDIT ASSET"_s, std::move(controller), assetCategoryOf(asset), parent), m_asset(asset),
      m_link(isLinkAsset(asset))
{
    const QString path = asset.path.value_or(QString());
    const QString name = asset.pathName.value_or(QString());
    // m_name is set in both branches, but m_address stays null for a file, so code that uses the
    // address must test it first.
    if (m_link) {
        m_address = popUpTextField(path);
        m_address->setObjectName(u"urlPath"_s);
        addRow(u"URL Path:"_s, m_address);
        nameByLabel(m_address, u"URL Path:"_s);
        m_name = popUpTextField(name);
        m_name->setObjectName(u"urlName"_s);
        addRow(u"Suggested name for URL:"_s, m_name);
        nameByLabel(m_name, u"Suggested name for URL:"_s);
    } else {
        m_name = popUpTextField(name);
        m_name->setObjectName(u"fileName"_s);
        addRow(u"Filename:"_s, m_name);
        nameByLabel(m_name, u"Filename:"_s);
    }
    finish(u"Edit"_s);
    connect(m_name, &PopUpTextField::submitted, this, &EditAssetDialog::submit);
    if (m_address)
        connect(m_address, &PopUpTextField::submitted, this, &EditAssetDialog::submit);
}

AssetDraft EditAssetDialog::draft() const
{
    // The base class fills in the rest of the draft; only address and name are replaced here.
    AssetDraft d = AssetFormDialog::draft();
    d.address = m_address ? m_address->text() : QString();
    d.name = m_name->text();
    return d;
}

void EditAssetDialog::submit()
{
    const AssetSubmission edit = m_link ? submitLinkEdit(draft(), m_asset) : submitFileEdit(draft(), m_asset);
    if (!accept(edit, m_address))
        return;
    // The controller, ID and type are copied to locals so that nothing after dismiss() reads a
    // member of the dialog.
    auto controller = m_controller;
    const QString id = m_asset.assetID.value_or(QString());
    const QString type = m_link ? kLinkAssetType : kFileAssetType;
    dismiss();
    controller->editAsset(edit.category, id, edit.path, edit.pathName, type);
}

} // namespace velmo
