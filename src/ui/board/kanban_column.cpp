/*
 * Shows the tasks of one status under a title bar, in a panel that switches between a waiting page
 * and a page of cards. Changes in the controller's saving flag, loading flag or task list all lead
 * to refresh(), which works out a single face and sets two nested page stacks from it. Screen size
 * goes through relayout() and the theme through setDark(). The panel paints its box from a cached
 * picture, so repainting it is mostly one image copy.
 */
#include "board/kanban_column.h"

#include "board/list_of_tasks.h"
#include "board/plus_icon_widget.h"
#include "board/status_container.h"
#include "constants/colors.h"
#include "constants/task_board_style.h"
#include "controllers/project_controller.h"
#include "kit/current_theme.h"
#include "kit/fonts.h"
#include "kit/loading_indicator.h"
#include "kit/screen_size.h"

#include <QLabel>
#include <QPainter>
#include <QPixmap>
#include <QPixmapCache>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace velmo {

using namespace Qt::StringLiterals;

namespace {

// The column's panel: the theme box decoration painted by hand (no graphics
// effect, so scrolling the cards never re-renders the panel off screen).
class ColumnPanel : public QWidget {
public:
    explicit ColumnPanel(QWidget *parent) : QWidget(parent)
    {
        setAttribute(Qt::WA_OpaquePaintEvent, false);
        // These margins keep the contents inside the painted box, clear of the shadow. The top has
        // no shadow inset, matching paintEvent(), where the box starts at the widget's top edge.
        const int inset = qCeil(shadowExtent(lightThemeBoxDecoration));
        setContentsMargins(inset + board::panelPadding, board::panelPadding, inset + board::panelPadding,
                           inset + board::panelPadding);
    }
    void setDark(bool dark)
    {
        // Skips the repaint when nothing changes; m_dark starts as false, so a first call with
        // false has nothing to do.
        if (m_dark == dark)
            return;
        m_dark = dark;
        update();
    }

protected:
    // The box and its shadow are drawn once per size and theme into a picture that
    // the three columns (and the next board opened) share.
    void paintEvent(QPaintEvent *) override
    {
        const qreal dpr = devicePixelRatioF();
        // The key has to name everything the picture depends on. Leaving out the pixel ratio, for
        // instance, would reuse a picture of the wrong resolution after a move to another screen.
        const QString key = u"velmo-column-panel-%1x%2-%3-%4"_s.arg(width()).arg(height()).arg(m_dark).arg(dpr);
        QPixmap picture;
        if (!QPixmapCache::find(key, &picture)) {
            // The pixmap is sized in device pixels but painted in logical ones: 300 x 600 at a
            // ratio of 1.5 makes 450 x 900 pixels.
            picture = QPixmap(size() * dpr);
            picture.setDevicePixelRatio(dpr);
            // A new pixmap's contents are undefined, so it is cleared before painting; the area
            // around the box must stay see-through.
            picture.fill(Qt::transparent);
            QPainter p(&picture);
            p.setRenderHint(QPainter::Antialiasing);
            const BoxDecoration &decoration = themeBoxDecoration(m_dark);
            const int inset = qCeil(shadowExtent(decoration));
            const QRectF box = QRectF(rect()).adjusted(inset, 0, -inset, -inset);
            // The shadow goes first, so that the fill drawn next covers its empty middle.
            paintShadowEdges(p, box, decoration);
            p.setPen(Qt::NoPen);
            p.setBrush(decoration.fill);
            p.drawRoundedRect(box, decoration.radius, decoration.radius);
            p.end();
            QPixmapCache::insert(key, picture);
        }
        QPainter p(this);
        // Draws the local copy, so this paint succeeds even if the cache did not keep the picture;
        // a later paint then makes it again.
        p.drawPixmap(0, 0, picture);
    }

private:
    // The decoration's shadow, drawn from the shadow of a small box cut in nine:
    // corners as they are, edges stretched, and no middle (the fill covers it). A
    // tall panel's shadow then costs its border, not its area.
    static void paintShadowEdges(QPainter &p, const QRectF &box, const BoxDecoration &decoration)
    {
        const qreal extent = shadowExtent(decoration);
        // A corner piece has to hold the whole rounding and the fade of the shadow, so that what
        // lies between two corners is uniform and can be stretched.
        const qreal corner = extent + decoration.radius + 2;
        const QSizeF small(2 * corner + 2, 2 * corner + 2);
        // In a box smaller than the sample the corner pieces would overlap, so its shadow is drawn
        // whole.
        if (box.width() < small.width() || box.height() < small.height()) {
            paintBoxShadow(p, box, decoration);
            return;
        }
        const qreal dpr = p.device() ? p.device()->devicePixelRatioF() : 1.0;
        const QImage image = boxShadowImage(small, decoration, dpr);
        const QRectF from(QPointF(0, 0), QSizeF(image.size()) / dpr); // logical size of the small shadow
        // The target is the box grown by the shadow's reach on each side and then shifted by the
        // shadow's offset.
        const QRectF to = QRectF(box.topLeft() - QPointF(extent, extent), box.size() + QSizeF(2 * extent, 2 * extent))
                              .translated(decoration.shadowOffset);
        // With an extent of 20 and a radius of 10, corner is 32, the small box 66 and c 52. A
        // sample image 106 wide then leaves a middle strip of 2, which a box 300 wide stretches to
        // 340 - 104 = 236.
        const qreal c = corner + extent; // logical size of a corner piece
        // Copies one piece: the first four numbers are the source in the sample, the last four the
        // target, all in logical units.
        auto piece = [&](qreal x0, qreal y0, qreal w0, qreal h0, qreal x1, qreal y1, qreal w1, qreal h1) {
            if (w1 <= 0 || h1 <= 0)
                return;
            // The source rectangle of drawImage() counts image pixels, hence the scaling by dpr;
            // the target stays logical.
            p.drawImage(QRectF(x1, y1, w1, h1), image, QRectF(x0 * dpr, y0 * dpr, w0 * dpr, h0 * dpr));
        };
        const qreal midW = from.width() - 2 * c;
        const qreal midH = from.height() - 2 * c;
        const qreal right = to.right() - c;
        const qreal bottom = to.bottom() - c;
        // The four corners keep their size. Then the top and bottom edges are stretched only
        // across, and the left and right edges only down.
        piece(0, 0, c, c, to.left(), to.top(), c, c);
        piece(from.width() - c, 0, c, c, right, to.top(), c, c);
        piece(0, from.height() - c, c, c, to.left(), bottom, c, c);
        piece(from.width() - c, from.height() - c, c, c, right, bottom, c, c);
        piece(c, 0, midW, c, to.left() + c, to.top(), to.width() - 2 * c, c);
        piece(c, from.height() - c, midW, c, to.left() + c, bottom, to.width() - 2 * c, c);
        piece(0, c, c, midH, to.left(), to.top() + c, c, to.height() - 2 * c);
        piece(from.width() - c, c, c, midH, right, to.top() + c, c, to.height() - 2 * c);
    }

public:

private:
    bool m_dark = false;
};

QLabel *centredText(const QString &text, int size, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setAlignment(Qt::AlignCenter);
    label->setFont(montserrat(size, 600));
    return label;
}

// Used by both the constructor and refresh(), so the label's first text equals the one refresh()
// compares with.
QString savingText()
{
    return u"Please wait\n Task is being updated"_s;
}

} // namespace

KanbanColumn::KanbanColumn(std::shared_ptr<ProjectController> controller, const QString &title,
                           TaskStatus status, const QString &emptyText, const QColor &stripColor, QWidget *parent)
    : QWidget(parent), m_controller(std::move(controller)), m_title(title), m_status(status), m_emptyText(emptyText)
{
    setAccessibleName(title);
    auto *column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    m_titleBar = statusContainer(title, this);
    column->addWidget(m_titleBar);
    m_gap = new QWidget(this);
    column->addWidget(m_gap);

    auto *panel = new ColumnPanel(this);
    // setDark() casts m_panel back to ColumnPanel, so it must not point to another kind of widget.
    m_panel = panel;
    auto *inside = new QVBoxLayout(panel);
    // The panel's margins move to its layout and are then cleared on the panel. A layout works
    // inside the widget's contents rectangle, so leaving both in place would count them twice.
    inside->setContentsMargins(panel->contentsMargins());
    panel->setContentsMargins(0, 0, 0, 0);
    m_pages = new QStackedWidget(panel);
    inside->addWidget(m_pages);

    auto *busy = new QWidget(m_pages);
    auto *busyColumn = new QVBoxLayout(busy);
    busyColumn->addStretch(1);
    busyColumn->addWidget(new LoadingIndicator(std::nullopt, busy), 0, Qt::AlignHCenter);
    m_busyText = centredText(savingText(), board::busyTextSize, busy);
    busyColumn->addWidget(m_busyText);
    busyColumn->addStretch(1);
    // The order of adding sets the page numbers refresh() relies on: waiting is page 0 and the
    // cards page is 1.
    m_pages->addWidget(busy);

    auto *cards = new QWidget(m_pages);
    auto *cardsColumn = new QVBoxLayout(cards);
    cardsColumn->setContentsMargins(0, 0, 0, 0);
    cardsColumn->setSpacing(4);
    m_content = new QStackedWidget(cards);
    m_list = new ListOfTasks(m_controller, status, stripColor, m_content);
    m_list->setAccessibleName(title);
    m_empty = centredText(emptyText, board::emptyTextSize, m_content);
    // The inner stack has the list at 0 and the empty text at 1, again as refresh() expects.
    m_content->addWidget(m_list);
    m_content->addWidget(m_empty);
    cardsColumn->addWidget(m_content, 1);
    PlusIconOptions plus;
    plus.status = status;
    plus.accessibleName = u"Add task to "_s + title;
    m_plus = plusIconWidget(plus, cards);
    // The plus button sits outside the inner stack, so it stays available when the column is empty
    // but goes away with the whole page while waiting.
    cardsColumn->addWidget(m_plus);
    m_pages->addWidget(cards);
    column->addWidget(panel);
    // The gap and the panel have fixed heights, so this stretch takes whatever height is left
    // below them.
    column->addStretch(1);

    m_controller->taskSaving().observe(this, [this] { refresh(); });
    m_controller->taskListFor(status).observe(this, [this] { refresh(); });
    m_controller->tasksLoading().observe(this, [this] { refresh(); });
    onScreenResize(this, [this] { relayout(); });
    // The observers only report later changes, so theme, sizes and face are set once here. The
    // widgets these calls touch must all exist by now.
    setDark(isDarkTheme());
    relayout();
    refresh();
}

// Passes the theme on to the panel and the card list, and recolours the two labels itself. It does
// not change which page is shown.
void KanbanColumn::setDark(bool dark)
{
    static_cast<ColumnPanel *>(m_panel)->setDark(dark);
    m_list->setDark(dark);
    const QColor text = dark ? colors::white60 : colors::accent;
    for (QLabel *label : {m_empty, m_busyText}) {
        QPalette pal = label->palette();
        pal.setColor(QPalette::WindowText, text);
        label->setPalette(pal);
    }
}

// Both heights are shares of the screen height and not of this widget's own, so the panel does not
// grow or shrink with its number of cards.
void KanbanColumn::relayout()
{
    const qreal height = screenHeight(this);
    m_gap->setFixedHeight(qRound(height * board::columnGapShare));
    m_panel->setFixedHeight(qRound(height * board::columnPanelHeightShare));
}

void KanbanColumn::refresh()
{
    const bool empty = m_controller->taskListFor(m_status).isEmpty();
    // The order decides: saving hides the cards even when there are some, while loading counts
    // only for an empty list, so tasks already present stay visible during a reload.
    if (m_controller->taskSaving()())
        m_face = Face::Busy;
    else if (empty && m_controller->tasksLoading()())
        m_face = Face::Loading; // not "no task" before the tasks have been read
    else if (empty)
        m_face = Face::Empty;
    else
        m_face = Face::Cards;
    const bool waiting = m_face == Face::Busy || m_face == Face::Loading;
    const QString waitText = m_face == Face::Loading ? u"Loading tasks"_s : savingText();
    // The text is touched only while it is about to be seen, and only if it differs, which spares
    // needless label updates on repeated refreshes.
    if (waiting && m_busyText->text() != waitText)
        m_busyText->setText(waitText);
    m_pages->setCurrentIndex(waiting ? 0 : 1);
    // Any face but Empty selects the list, also behind the waiting page.
    m_content->setCurrentIndex(m_face == Face::Empty ? 1 : 0);
}

// The three factories differ only in texts, strip colour and status; the status picks the task
// list, and the title also names the list and the plus button for accessibility.
KanbanColumn *todoKanbanList(std::shared_ptr<ProjectController> controller, QWidget *parent)
{
    return new KanbanColumn(std::move(controller), u"TO DO"_s, TaskStatus::Todo, u"No task in Todo list"_s,
                            board::todoStrip, parent);
}

KanbanColumn *inprogressKanbanList(std::shared_ptr<ProjectController> controller, QWidget *parent)
{
    return new KanbanColumn(std::move(controller), u"IN PROGRESS"_s, TaskStatus::InProgress, u"No task in is progress"_s,
                            board::inProgressStrip, parent);
}

KanbanColumn *completedKanbanList(std::shared_ptr<ProjectController> controller, QWidget *parent)
{
    return new KanbanColumn(std::move(controller), u"COMPLETED"_s, TaskStatus::Completed, u"No task in completed list"_s,
                            board::completedStrip, parent);
}

} // namespace velmo
