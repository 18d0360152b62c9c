/*
 * Draws a project tile and works out its tooltip, title position and needed width. setContent
 * refills an existing tile, and both it and resizeEvent use placeTitle to centre the title for the
 * current size. neededWidth measures with the same cut titles and the same style that the tile
 * displays, so the two must change together.
 */
#include "projects/project_box.h"

#include "constants/colors.h"
#include "constants/tile_grids.h"
#include "departments/department_box.h"
#include "kit/auto_size_text.h"
#include "kit/tile_width.h"
#include "kit/txt.h"

#include <QLocale>
#include <QPainter>

namespace velmo {

using namespace gridlook;

QString lastOpenedText(const std::optional<QDateTime> &lastOpened)
{
    // A missing or invalid time gives an empty text, and an empty tooltip is not shown.
    if (!lastOpened || !lastOpened->isValid())
        return {};
    // A fixed locale keeps month names and AM/PM in English whatever the system language is.
    const QLocale english(QLocale::English, QLocale::UnitedStates);
    const QDateTime local = lastOpened->toLocalTime();
    return QStringLiteral("last opened: ") + english.toString(local.date(), QStringLiteral("MMM d, yyyy"))
        + QStringLiteral(" and at ") + english.toString(local.time(), QStringLiteral("h:mm AP"));
}

namespace {

AutoSizeTextStyle titleStyle()
{
    TxtOptions options;
    options.fontColor = colors::white;
    options.letterSpacing = projectTitleLetterSpacing;
    options.maxLines = projectTitleMaxLines;
    options.minFontSize = projectTitleMinSize;
    options.textAlign = Qt::AlignHCenter;
    AutoSizeTextStyle style = txtStyle(projectTitleSize, options);
    style.fewestLines = true;
    return style;
}

} // namespace

ProjectBox::ProjectBox(QWidget *parent) : TapArea(QString(), {}, parent)
{
    m_titleText = new AutoSizeText(QString(), titleStyle(), this);
    m_titleText->setAttribute(Qt::WA_TransparentForMouseEvents);
}

int ProjectBox::neededWidth(const QStringList &titles)
{
    QStringList shown;
    shown.reserve(titles.size());
    for (const QString &title : titles)
        shown.append(tileTitleCut(title));
    return neededTileWidth(shown, titleStyle(), 2 * projectTilePadding, projectTileMaxWidth);
}

void ProjectBox::setContent(std::optional<QDateTime> lastOpened, const QString &title)
{
    // The full title is kept here and as the accessible name; only the displayed text is cut.
    m_title = title;
    m_titleText->setText(tileTitleCut(title));
    setAccessibleName(title);
    setToolTip(lastOpenedText(lastOpened));
    placeTitle();
    update();
}

void ProjectBox::placeTitle()
{
    // The lower bound of 1 keeps the sizes positive while the tile is smaller than its padding.
    // Text taller than the padded area is limited to it; otherwise a text 30 high in a tile 60
    // high starts at (60 - 30) / 2 = 15.
    const int inner = qMax(1, width() - 2 * projectTilePadding);
    const int textHeight = qMin(m_titleText->heightForWidth(inner), qMax(1, height() - 2 * projectTilePadding));
    m_titleText->setGeometry(projectTilePadding, (height() - textHeight) / 2, inner, textHeight);
}

void ProjectBox::resizeEvent(QResizeEvent *event)
{
    TapArea::resizeEvent(event);
    placeTitle();
}

void ProjectBox::enterEvent(QEnterEvent *event)
{
    TapArea::enterEvent(event);
    m_hovered = true;
    update();
}

void ProjectBox::leaveEvent(QEvent *event)
{
    TapArea::leaveEvent(event);
    m_hovered = false;
    update();
}

void ProjectBox::paintEvent(QPaintEvent *event)
{
    QPainter p(this);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(Qt::NoPen);
    p.setBrush(m_hovered ? projectTileHoverFill : projectTileFill);
    p.drawRoundedRect(QRectF(rect()), projectTileRadius, projectTileRadius);
    // The painter is ended before the base class paints, because Qt allows only one active painter
    // on a widget. The box comes first so that anything TapArea draws lies on top.
    p.end();
    TapArea::paintEvent(event);
}

ProjectBox *projectBox(std::optional<QDateTime> lastOpened, const QString &title, QWidget *parent)
{
    auto *box = new ProjectBox(parent);
    box->setContent(lastOpened, title);
    return box;
}

} // namespace velmo
