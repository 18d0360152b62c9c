#pragma once

#include <QColor>
#include <QList>
#include <QRectF>
#include <QString>

#include <optional>

class QPainter;

namespace velmo {

// One icon a department can carry: its Material Icons name and code point.
struct DepartmentIconChoice {
    QString name;
    char16_t codePoint;
};

// The icons offered for a new department, in menu order: settings, engineering,
// warehouse, local_shipping, draw, inventory.
const QList<DepartmentIconChoice> &departmentIconChoices();

// The glyph drawn for a stored icon code. The code is drawn as stored when the
// icon font has it; the default code (57763), a missing code and codes the font
// lacks are drawn as the building icon.
char16_t departmentGlyph(std::optional<qint64> iconCode);

// Paints the department's icon centred in rect at the given pixel size.
void paintDepartmentIcon(QPainter &painter, const QRectF &rect, std::optional<qint64> iconCode, qreal size,
                         const QColor &color);

} // namespace velmo
