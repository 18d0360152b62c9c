/*
 * Adds an address and a name to the category form and turns them into one link asset. Enter in
 * either field runs submit(), which returns before dismiss() at the first check that fails, so the
 * typed text stays available for correction.
 */
#include "assets/add_link_asset_dialog.h"

#include "assets/field_name.h"
#include "assets/asset_category_choice.h"
#include "controllers/assets_controller.h"
#include "kit/form_validator.h"
#include "kit/pop_up_text_field.h"
#include "models/asset_types.h"

namespace velmo {

using namespace Qt::StringLiterals;

AddLinkAssetDialog::AddLinkAssetDialog(std::shared_ptr<AssetsController> controller, QWidget *parent)
    : AssetFormDialog(u"ADD HYPERLINK"_s, std::move(controller), kNoCategory, parent)
{
    m_controller->clearAssetFiles();
    m_address = popUpTextField(u"exp: https://www.example.com/news"_s);
    m_address->setObjectName(u"urlPath"_s);
    addRow(u"URL Path:"_s, m_address);
    nameByLabel(m_address, u"URL Path:"_s);
    m_name = popUpTextField(u"exp: Youtube news section"_s);
    m_name->setObjectName(u"urlName"_s);
    addRow(u"Suggested name for URL:"_s, m_name);
    nameByLabel(m_name, u"Suggested name for URL:"_s);
    finish(u"Add"_s);
    connect(m_address, &PopUpTextField::submitted, this, &AddLinkAssetDialog::submit);
    connect(m_name, &PopUpTextField::submitted, this, &AddLinkAssetDialog::submit);
}

// Starts from the base draft, so the category part is still gathered in AssetFormDialog and only
// the two link fields are filled here.
AssetDraft AddLinkAssetDialog::draft() const
{
    AssetDraft d = AssetFormDialog::draft();
    d.address = m_address->text();
    d.name = m_name->text();
    return d;
}

void AddLinkAssetDialog::submit()
{
    if (!validateForm(this))
        return;
    // The asset is built from this result and not from the fields, so it can be added after the
    // form is dismissed.
    const AssetSubmission link = submitNewLink(draft());
    if (!accept(link, m_address))
        return;
    auto controller = m_controller;
    dismiss();
    controller->addNewAsset(link.category, link.path, link.pathName, kLinkAssetType);
}

} // namespace velmo
