/*
 * Turns a stored icon code into a glyph of the icon font and paints it. Painting asks
 * departmentGlyph, which puts the building icon in place of unusable codes, and the font lookups
 * behind it are remembered per code point.
 */
#include "departments/department_icon.h"

#include "kit/fonts.h"

#include <QHash>
#include <QPainter>
#include <QRawFont>

namespace velmo {

namespace {

// "business": a building, for departments without an icon of their own.
constexpr char16_t kFallbackGlyph = 0xe0af;
constexpr qint64 kDefaultIconCode = 57763;

bool fontHasGlyph(char16_t codePoint)
{
    static QHash<char16_t, bool> known;
    auto it = known.constFind(codePoint);
    if (it != known.constEnd())
        return *it;
    // Built once, at the first lookup; the size does not affect which characters the font has.
    // Neither map nor font is guarded by a lock, so calls belong on one thread.
    static const QRawFont raw = QRawFont::fromFont(materialIcons(24));
    const bool has = raw.isValid() && raw.supportsCharacter(QChar(codePoint));
    known.insert(codePoint, has);
    return has;
}

} // namespace

const QList<DepartmentIconChoice> &departmentIconChoices()
{
    static const QList<DepartmentIconChoice> choices{
        {QStringLiteral("settings"), 0xe8b8},  {QStringLiteral("engineering"), 0xea3d},
        {QStringLiteral("warehouse"), 0xebb8}, {QStringLiteral("local_shipping"), 0xe558},
        {QStringLiteral("draw"), 0xe746},      {QStringLiteral("inventory"), 0xe179},
    };
    return choices;
}

char16_t departmentGlyph(std::optional<qint64> iconCode)
{
    // The range is tested before the cast narrows the code to 16 bits: 125112 (0x1e8b8) would
    // otherwise become 0xe8b8 and show the settings icon.
    if (!iconCode || *iconCode == kDefaultIconCode || *iconCode <= 0 || *iconCode > 0xffff)
        return kFallbackGlyph;
    const auto codePoint = static_cast<char16_t>(*iconCode);
    return fontHasGlyph(codePoint) ? codePoint : kFallbackGlyph;
}

void paintDepartmentIcon(QPainter &painter, const QRectF &rect, std::optional<qint64> iconCode, qreal size,
                         const QColor &color)
{
    painter.save();
    painter.setFont(materialIcons(size));
    painter.setPen(color);
    painter.drawText(rect, Qt::AlignCenter, QString(QChar(departmentGlyph(iconCode))));
    painter.restore();
}

} // namespace velmo
