/*
 * Turns flat project lists into the sections that the grid draws. projectSections() groups and
 * sorts on its own, while searchedProjectSections() asks the controller for matches category by
 * category. sectionTitles() flattens either result into a list of titles.
 */
#include "projects/project_sections.h"

#include "controllers/project_controller.h"

#include <QHash>

#include <algorithm>

namespace velmo {

QList<ProjectSection> projectSections(const QList<Project> &projects)
{
    QList<ProjectSection> sections;
    // Maps a category to its position in sections. Sections are only appended while it is in use,
    // so the positions stay valid.
    QHash<QString, qsizetype> indexOf;
    for (const Project &p : projects) {
        const QString category = p.category.value_or(QString());
        if (!indexOf.contains(category)) {
            indexOf.insert(category, sections.size());
            sections.append(ProjectSection{category, {}});
        }
    }
    // Backwards, so that every section lists its most recently opened project first.
    for (auto it = projects.crbegin(); it != projects.crend(); ++it)
        sections[indexOf.value(it->category.value_or(QString()))].projects.append(*it);

    // Lower-cased keys computed once; equal keys keep the order of first occurrence.
    QList<std::pair<QString, qsizetype>> keys;
    keys.reserve(sections.size());
    for (qsizetype i = 0; i < sections.size(); ++i)
        keys.append({sections[i].category.toLower(), i});
    // Stability settles ties: "b", "A", "a" give the keys (b,0), (a,1), (a,2), which sort to "A",
    // "a", "b".
    std::stable_sort(keys.begin(), keys.end(), [](const auto &a, const auto &b) { return a.first < b.first; });
    QList<ProjectSection> sorted;
    sorted.reserve(sections.size());
    // An index occurs once in keys, so no section is moved from twice.
    for (const auto &key : keys)
        sorted.append(std::move(sections[key.second]));
    return sorted;
}

QList<ProjectSection> searchedProjectSections(ProjectController &controller)
{
    QList<ProjectSection> sections;
    // A copy, so the loop keeps its list while it calls into the controller.
    const QList<QString> categories = controller.projectCategories()();
    sections.reserve(categories.size());
    for (const QString &category : categories) {
        controller.getSearchedProjects(category);
        // searchedProjects holds the result of the latest call, so it is copied out before the
        // next category is searched.
        sections.append(ProjectSection{category, controller.searchedProjects()()});
    }
    return sections;
}

QStringList sectionTitles(const QList<ProjectSection> &sections)
{
    QStringList titles;
    for (const ProjectSection &section : sections) {
        for (const Project &project : section.projects)
            titles.append(project.title.value_or(QString()));
    }
    return titles;
}

} // namespace velmo
