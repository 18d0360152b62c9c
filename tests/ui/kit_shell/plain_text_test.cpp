// Names people typed are shown as they typed them: a name that looks like markup
// is never rendered as rich text (bold text, images loaded from the disk), neither
// in a label nor in a tooltip.

#include "assets/asset_file_tile.h"
#include "controllers/project_controller.h"
#include "dashboard/project_header.h"
#include "kit/icon_button.h"
#include "kit/plain_tool_tip.h"
#include "notes/file_preview_tile.h"
#include "tasks/deliverable_list_model.h"
#include "tasks/task_deliverables_widget.h"
#include "support/test_support.h"

#include <gtest/gtest.h>

#include <QLabel>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QToolButton>

#include <functional>
#include <memory>

using namespace velmo;

namespace {

const QString kHostile = QStringLiteral("<b>BIG</b><img src=\"/etc/velmo.png\">");

// The text a person reads in a tooltip: Qt renders one that looks like markup as rich text.
QString readToolTip(const QString &tip)
{
    if (!Qt::mightBeRichText(tip))
        return tip;
    QTextDocument document;
    document.setHtml(tip);
    return document.toPlainText();
}

// The text a person reads in a label.
QString readLabel(const QLabel &label)
{
    const bool rich = label.textFormat() == Qt::RichText ||
                      (label.textFormat() == Qt::AutoText && Qt::mightBeRichText(label.text()));
    if (!rich)
        return label.text();
    QTextDocument document;
    document.setHtml(label.text());
    return document.toPlainText();
}

struct PlainCase {
    const char *name;
    // Shows name in a fresh widget and returns what a person reads there.
    std::function<QString(const QString &name)> read;
    // What that place shows around the name.
    QString expected(const QString &name) const { return prefix + name; }
    QString prefix;
};

class RichLookingName : public ::testing::TestWithParam<PlainCase> {};

// A place may cut a long name short with an ellipsis; what it shows is still the name's own text.
TEST_P(RichLookingName, IsShownLiterally)
{
    const QString shown = GetParam().read(kHostile).remove(QLatin1Char('\n'));
    const QString expected = GetParam().expected(kHostile);
    if (shown.endsWith(QChar(0x2026)) && shown.size() > 10)
        EXPECT_TRUE(expected.startsWith(shown.chopped(1).trimmed())) << shown.toStdString();
    else
        EXPECT_EQ(shown, expected);
}

INSTANTIATE_TEST_SUITE_P(
    Places, RichLookingName,
    ::testing::Values(
        PlainCase{"pilotBadgeToolTip",
                  [](const QString &name) {
                      MemberBadge badge(QStringLiteral("Pilot"));
                      badge.setMember(name, QString());
                      return readToolTip(badge.toolTip());
                  },
                  {}},
        PlainCase{"deliverableTile",
                  [](const QString &name) {
                      auto controller = std::make_shared<ProjectController>();
                      TaskDeliverablesWidget widget(
                          controller, {TaskFile{QStringLiteral("file:///tmp/a"), name}});
                      widget.resize(800, 400);
                      // The tile paints its display text as text; its tooltip must read the same.
                      const QModelIndex tile = widget.model()->index(0);
                      if (tile.data(Qt::DisplayRole).toString() != name)
                          return QStringLiteral("display text changed");
                      return readToolTip(tile.data(Qt::ToolTipRole).toString());
                  },
                  {}},
        PlainCase{"assetFileTileName",
                  [](const QString &name) {
                      AssetFileTile tile;
                      tile.setFile(name, std::nullopt);
                      for (QLabel *label : tile.findChildren<QLabel *>()) {
                          if (label->isVisibleTo(&tile) && label->text().contains(QStringLiteral("BIG")))
                              return readLabel(*label);
                      }
                      return QStringLiteral("no name");
                  },
                  {}},
        PlainCase{"assetFileTileRemoveToolTip",
                  [](const QString &name) {
                      AssetFileTile tile;
                      tile.setFile(name, std::nullopt);
                      return readToolTip(tile.removeButton()->toolTip());
                  },
                  QStringLiteral("Remove ")},
        PlainCase{"noteAttachmentToolTip",
                  [](const QString &name) {
                      // A file name may hold "<", ">" and quotes, not "/": the name's last part is read.
                      const QString fileName = QString(name).replace(QLatin1Char('/'), QLatin1Char('_'));
                      FilePreviewTile tile(QStringLiteral("/tmp/") + fileName, QSize(120, 120), [] {});
                      return readToolTip(tile.toolTip()).replace(QLatin1Char('_'), QLatin1Char('/'));
                  },
                  {}},
        PlainCase{"noteAttachmentRemoveToolTip",
                  [](const QString &name) {
                      const QString fileName = QString(name).replace(QLatin1Char('/'), QLatin1Char('_'));
                      FilePreviewTile tile(QStringLiteral("/tmp/") + fileName, QSize(120, 120), [] {});
                      const auto *remove = tile.findChild<IconButton *>();
                      return remove ? readToolTip(remove->toolTip()).replace(QLatin1Char('_'), QLatin1Char('/'))
                                    : QStringLiteral("no button");
                  },
                  QStringLiteral("Remove ")},
        PlainCase{"plainToolTip", [](const QString &name) { return readToolTip(plainToolTip(name)); }, {}}),
    [](const auto &info) { return std::string(info.param.name); });

TEST(PlainToolTip, OrdinaryTextStaysAsItIs)
{
    EXPECT_EQ(plainToolTip(QString()), QString());
    EXPECT_EQ(plainToolTip(QStringLiteral("Ann & Bea < 3")), QStringLiteral("Ann & Bea < 3"));
}

} // namespace
