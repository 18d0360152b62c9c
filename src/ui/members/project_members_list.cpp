/*
 * Shows the members of the current project and keeps the page in step with three shared
 * controllers. The constructor builds both stacked pages once, then subscribes redraw to the
 * controllers and calls it for the first fill. redraw reads the whole state afresh whichever
 * source fired, picks the waiting or the members page, and updates the texts in place. The title
 * and the name list remember what they last showed, so repeated notifications cost little.
 */
#include "members/project_members_list.h"

#include "constants/colors.h"
#include "constants/members_style.h"
#include "constants/theme.h"
#include "controllers/department_controller.h"
#include "controllers/project_controller.h"
#include "controllers/project_members_controller.h"
#include "dashboard/custom_appbar.h"
#include "dashboard/left_side_icons.h"
#include "kit/current_theme.h"
#include "kit/kept_clear.h"
#include "kit/loading_indicator.h"
#include "kit/screen_size.h"
#include "kit/txt.h"
#include "members/filled_action_button.h"
#include "members/person_labels.h"
#include "members/select_project_members_popup.h"
#include "members/window_gaps.h"
#include "models/field_reader.h"
#include "models/members_draft.h"
#include "shell/navigator.h"
#include "state/service_locator.h"

#include <QHBoxLayout>
#include <QPainter>
#include <QScrollArea>
#include <QStackedLayout>
#include <QVBoxLayout>

namespace velmo {

using namespace memberslook;
using namespace Qt::StringLiterals;

namespace {

AutoSizeText *heading(qreal size, const QString &text, QWidget *parent)
{
    return txt(size, text, {.fontColor = colors::accent, .maxLines = 1, .minFontSize = rowTextMinSize}, parent);
}

// A name on one line, 30 shrinking to 18, in the theme's text colour.
AutoSizeText *nameText(const QString &text, QWidget *parent)
{
    return txt(rowTextSize, text, {.maxLines = 1, .minFontSize = rowTextMinSize}, parent);
}

} // namespace

ProjectMembersList::ProjectMembersList(QWidget *parent)
    : QWidget(parent), m_departments(ServiceLocator::instance().findOrCreate<DepartmentController>()),
      m_projects(ServiceLocator::instance().findOrCreate<ProjectController>()),
      m_members(ServiceLocator::instance().findOrCreate<ProjectMembersController>())
{
    setObjectName(u"projectMembersList"_s);
    // Has to exist before the pages are built, because their builders take their spacers from it.
    m_gaps = new WindowGaps(this);
    m_root = new QVBoxLayout(this);
    m_root->setContentsMargins(0, 0, 0, 0);
    m_root->setSpacing(0);
    // A first bar without a name holds the top place in the layout; the redraw at the end of the
    // constructor replaces it, as a built name contains at least the separator.
    m_titleBar = customAppBar({.isNeedAppbar = false, .pageName = QString(), .title = nullptr}, this);
    m_root->addWidget(m_titleBar);

    auto *row = new QHBoxLayout();
    row->setContentsMargins(0, 0, 0, 0);
    row->setSpacing(0);
    m_navigation = leftSideIcons(this, {.isMainProjectsScreen = false, .isProjectsScreen = false});
    row->addWidget(m_navigation);
    m_stack = new QStackedLayout();
    m_waitingPage = buildWaitingPage();
    m_membersPage = buildMembersPage();
    m_stack->addWidget(m_waitingPage);
    m_stack->addWidget(m_membersPage);
    row->addLayout(m_stack, 1);
    m_root->addLayout(row, 1);

    // One change may notify through several of these sources, so redraw has to bear being called
    // repeatedly with the same state.
    const auto redrawNow = [this] { redraw(); };
    connect(m_projects.get(), &Controller::observersNotified, this, redrawNow);
    connect(m_departments.get(), &Controller::observersNotified, this, redrawNow);
    m_projects->currentProject().observe(this, redrawNow);
    m_projects->projectMembers().observe(this, redrawNow);
    m_departments->currentDepartment().observe(this, redrawNow);
    m_members->membersUpdating().observe(this, redrawNow);
    // The theme changes only the background painted here, so a repaint is enough and no content is
    // rebuilt.
    observeTheme(this, [this] { update(); });
    // Must stay last: it uses the stack, both pages and their texts, and gives the page its
    // content without waiting for a notification.
    redraw();
}

void ProjectMembersList::registerRoute(Navigator &navigator)
{
    // Each call makes a new page without a parent, so whoever receives it has to take ownership.
    navigator.registerRoute(routes::members, [](const QVariantMap &) -> QWidget * { return new ProjectMembersList; });
}

QWidget *ProjectMembersList::buildWaitingPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->addStretch(1);
    column->addWidget(new LoadingIndicator(std::nullopt, page), 0, Qt::AlignHCenter);
    column->addWidget(m_gaps->vertical(waitingGapShare, page));
    column->addWidget(txt(waitingTextSize, u"Please wait, members are being updated"_s,
                          {.maxLines = 2, .textAlign = Qt::AlignHCenter}, page));
    column->addStretch(1);
    return page;
}

QWidget *ProjectMembersList::buildMembersPage()
{
    auto *page = new QWidget(this);
    auto *column = new QVBoxLayout(page);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);

    m_onlyMemberHint = txt(emptyTextSize, u"Added projects members will be listed here"_s,
                           {.maxLines = 3, .textAlign = Qt::AlignHCenter}, page);
    // The hint and the scroll area are never shown together. With the scroll area hidden, the two
    // equal stretches centre the hint; with it visible, its factor of 100 against 1 and 1 gives it
    // nearly all the height.
    column->addStretch(1);
    column->addWidget(m_onlyMemberHint);

    m_scroll = new QScrollArea(page);
    m_scroll->setWidgetResizable(true);
    m_scroll->setFrameShape(QFrame::NoFrame);
    m_scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    // The column is created with m_scroll as its parent, so the scroll area must be assigned
    // before this call.
    m_scroll->setWidget(buildMemberColumn());
    m_scroll->viewport()->setAutoFillBackground(false);
    // setWidget switches this fill on, so it can be turned off only afterwards. With both fills
    // off, the page colour from paintEvent shows through.
    m_scroll->widget()->setAutoFillBackground(false);
    column->addWidget(m_scroll, 100);
    column->addStretch(1);

    m_manage = new FilledActionButton(u"Manage project members"_s, manageAccountsIcon, manageMinWidth,
                                      manageMaxWidth, page);
    connect(m_manage, &QPushButton::clicked, this, [] { selectProjectMembersPopUp(); });
    column->addWidget(m_manage, 0, Qt::AlignHCenter);
    keepClearOfSnackBars(m_manage);
    column->addSpacing(manageBottomGap);
    return page;
}

QWidget *ProjectMembersList::buildMemberColumn()
{
    auto *content = new QWidget(m_scroll);
    auto *column = new QVBoxLayout(content);
    column->setContentsMargins(columnSideMargin, columnTopMargin, columnSideMargin, columnBottomMargin);
    column->setSpacing(0);
    const qreal labelSize = personLabelSize({u"Pilot:"_s, u"Co-Pilot:"_s});
    // Adds one row of a label and a name. The label's width is fixed and the name takes the rest,
    // so the names of both rows start at the same x.
    const auto personRow = [this, content, column, labelSize](const QString &label, AutoSizeText *name) {
        auto *row = new QHBoxLayout();
        row->setContentsMargins(0, 0, 0, 0);
        row->setSpacing(0);
        row->addWidget(personLabel(label, labelSize, false, content), 0, Qt::AlignVCenter);
        row->addWidget(m_gaps->horizontal(labelGapShare, content));
        row->addWidget(name, 1, Qt::AlignVCenter);
        column->addLayout(row);
    };

    column->addWidget(heading(pageHeadingSize, u"Project Members"_s, content));
    column->addWidget(m_gaps->vertical(bigGapShare, content));
    column->addWidget(heading(sectionHeadingSize, u"Project Lead"_s, content));
    column->addWidget(m_gaps->vertical(bigGapShare, content));
    // Created empty; redraw fills in the name and does so again when the project changes.
    m_pilot = nameText(QString(), content);
    personRow(u"Pilot:"_s, m_pilot);
    column->addWidget(m_gaps->vertical(smallGapShare, content));
    m_copilot = nameText(QString(), content);
    personRow(u"Co-Pilot:"_s, m_copilot);
    column->addWidget(m_gaps->vertical(smallGapShare, content));
    column->addWidget(heading(sectionHeadingSize, u"Other members"_s, content));
    column->addWidget(m_gaps->vertical(smallGapShare, content));
    // A layout of its own, so redrawNames can append at its end without knowing what stands above
    // or below it.
    m_names = new QVBoxLayout();
    m_names->setContentsMargins(0, 0, 0, 0);
    m_names->setSpacing(4);
    column->addLayout(m_names);
    column->addWidget(m_gaps->vertical(smallGapShare, content));
    column->addStretch(1);
    return content;
}

bool ProjectMembersList::showsWaiting() const
{
    return m_stack->currentWidget() == m_waitingPage;
}

bool ProjectMembersList::showsOnlyMemberHint() const
{
    // isHidden tells whether the hint itself was hidden, while isVisible would also be false
    // whenever the page or its window is not on screen.
    return !showsWaiting() && !m_onlyMemberHint->isHidden();
}

QString ProjectMembersList::pilotText() const
{
    return m_pilot->text();
}

QString ProjectMembersList::copilotText() const
{
    return m_copilot->text();
}

QStringList ProjectMembersList::memberNames() const
{
    return m_shownNames;
}

void ProjectMembersList::redraw()
{
    // Comes before the early return below, so the title stays current on the waiting page too.
    redrawTitle();
    // While an update runs, the member widgets keep their last content. The flag is observed as
    // well, so its change back brings redraw here again to fill them.
    if (m_members->membersUpdating()()) {
        m_stack->setCurrentWidget(m_waitingPage);
        return;
    }
    m_stack->setCurrentWidget(m_membersPage);
    const bool onlyMe = containsOnlyOneItem(m_projects->projectMembers()(), m_projects->ownerUid()());
    m_onlyMemberHint->setVisible(onlyMe);
    // Always the opposite of the hint, so exactly one of the two takes up the space above the
    // button.
    m_scroll->setVisible(!onlyMe);
    const Project &project = m_projects->currentProject()();
    // An unset lead becomes an empty text, which also clears the name left from a project shown
    // before.
    m_pilot->setText(project.lead.value_or(QString()));
    m_copilot->setText(project.copilot.value_or(QString()));
    redrawNames();
}

void ProjectMembersList::redrawNames()
{
    QStringList names;
    for (const QVariantMap &member : m_projects->projectMembers()())
        names.append(fields::textOr(member, u"username"_s));
    // Compares order as well as content, so the same names in a new order are drawn again.
    if (names == m_shownNames)
        return;
    m_shownNames = names;
    // Going from five names to three deletes the last two labels, and a deleted widget leaves its
    // layout by itself. The labels that remain are reused for the new names.
    while (m_nameTexts.size() > names.size())
        delete m_nameTexts.takeLast();
    for (qsizetype i = 0; i < names.size(); ++i) {
        // Going from three names to five, i reaches the end of the list at 3 and again at 4, and
        // each time one label is appended, so the index below is valid.
        if (i == m_nameTexts.size()) {
            m_nameTexts.append(nameText(QString(), m_scroll->widget()));
            m_names->addWidget(m_nameTexts.constLast());
        }
        m_nameTexts[i]->setText(names[i]);
    }
}

void ProjectMembersList::redrawTitle()
{
    // Missing titles count as empty, so the name is just the separator while neither is known.
    const QString name = m_departments->currentDepartment()().title.value_or(QString()) + u" - "_s
        + m_projects->currentProject()().title.value_or(QString());
    if (name == m_pageName)
        return;
    m_pageName = name;
    // The bar draws its page name from its options: a new bar for a new name.
    TitleBar *bar = customAppBar({.isNeedAppbar = false, .pageName = name, .title = nullptr}, this);
    // replaceWidget hands back the old layout item, which the caller then owns. Deleting the item
    // does not delete the bar, hence the separate delete. A pointer obtained from titleBar() is
    // therefore good only until the name changes.
    delete m_root->replaceWidget(m_titleBar, bar);
    delete m_titleBar;
    m_titleBar = bar;
}

void ProjectMembersList::resizeEvent(QResizeEvent *event)
{
    QWidget::resizeEvent(event);
    // The share is taken from the screen's width, not this widget's, and the button clamps the
    // result to its own limits.
    m_manage->setPreferredWidth(qRound(screenWidth(this) * manageWidthShare));
}

void ProjectMembersList::paintEvent(QPaintEvent *)
{
    QPainter p(this);
    p.fillRect(rect(), scaffoldColor(isDarkTheme()));
}

} // namespace velmo
