/*
 * Shows a small chooser whose two flat buttons each close it and open the matching follow-up
 * dialog. Both follow-ups receive the same shared controller, which this dialog only passes on.
 * The click handlers copy that controller before dismissing, so nothing after dismiss() reads this
 * dialog's members.
 */
#include "assets/add_asset_dialog.h"

#include "assets/add_file_asset_dialog.h"
#include "assets/add_link_asset_dialog.h"
#include "assets/open_at_field.h"
#include "kit/pop_up_text_field.h"
#include "constants/assets_style.h"
#include "kit/fonts.h"
#include "kit/txt.h"

#include <QPushButton>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;
namespace look = assetlook;

namespace {

QPushButton *entry(const QString &text, QWidget *parent)
{
    auto *button = new QPushButton(text, parent);
    button->setFlat(true);
    button->setCursor(Qt::PointingHandCursor);
    button->setFont(montserrat(look::chooserEntrySize, 700));
    button->setStyleSheet(u"QPushButton { color: #958890; border: none; background: transparent; padding: 8px 16px; }"
                          "QPushButton:hover, QPushButton:focus { color: #736879; text-decoration: underline; }"_s);
    return button;
}

} // namespace

AddAssetDialog::AddAssetDialog(std::shared_ptr<AssetsController> controller, QWidget *parent)
    : FormPopupFrame(u"ADD ASSET"_s, [](const QSize &) { return QSize(look::chooserWidth, look::chooserHeight); }, parent),
      m_controller(std::move(controller))
{
    m_link = entry(u"Create new Hyperlink"_s, this);
    m_file = entry(u"Upload file from Device"_s, this);
    TxtOptions orStyle;
    orStyle.maxLines = 1;
    orStyle.textAlign = Qt::AlignHCenter;
    // Equal stretches above and below keep the three rows vertically centred in whatever height
    // the frame gives them.
    rows()->addStretch(1);
    rows()->addWidget(m_link, 0, Qt::AlignHCenter);
    rows()->addWidget(txt(look::chooserOrSize, u"OR"_s, orStyle, this), 0, Qt::AlignHCenter);
    rows()->addWidget(m_file, 0, Qt::AlignHCenter);
    rows()->addStretch(1);

    // Each entry closes this dialog before the next one is drawn.
    connect(m_link, &QPushButton::clicked, this, [this] {
        // The local copy holds its own share of the controller, so the next dialog can be built
        // without touching m_controller after dismiss().
        auto controller = m_controller;
        dismiss();
        // Created without a parent, so its lifetime is not tied to the chooser that has just been
        // dismissed.
        auto *link = new AddLinkAssetDialog(controller);
        openAtField(link, link->addressField());
    });
    connect(m_file, &QPushButton::clicked, this, [this] {
        auto controller = m_controller;
        dismiss();
        (new AddFileAssetDialog(controller))->open();
    });
}

} // namespace velmo
