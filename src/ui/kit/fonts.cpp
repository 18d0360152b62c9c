/*
 * Registers the bundled font files with Qt once and builds QFont objects from the family names Qt
 * reports. The first call to any function here triggers the loading through fonts(), and later
 * calls read the same result. A requested weight is matched to the nearest loaded file by
 * nearest(), and make() then sets size, weight and spacing.
 */
#include "kit/fonts.h"

#include "kit/resources.h"

#include <QDir>
#include <QFontDatabase>
#include <QMap>

namespace velmo {

namespace {

struct LoadedFonts {
    QMap<int, QString> montserrat; // by weight
    QMap<int, QString> comfortaa;  // by weight
    QString materialIcons;
};

QString familyOf(const QString &resource)
{
    // Qt returns -1 when the font cannot be loaded; the caller then gets an empty name.
    const int id = QFontDatabase::addApplicationFont(resource);
    if (id < 0)
        return {};
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    return families.isEmpty() ? QString() : families.first();
}

const LoadedFonts &fonts()
{
    // A function-local static runs its initializer once, even if several threads arrive together,
    // so each file is registered a single time.
    static const LoadedFonts loaded = [] {
        // Must come before the first ":/fonts/" path is read.
        initResources();
        LoadedFonts f;
        const QMap<int, QString> montserratFiles{
            {400, QStringLiteral("Montserrat_400Regular.ttf")},
            {500, QStringLiteral("Montserrat_500Medium.ttf")},
            {600, QStringLiteral("Montserrat_600SemiBold.ttf")},
            {700, QStringLiteral("Montserrat_700Bold.ttf")},
            {800, QStringLiteral("Montserrat_800ExtraBold.ttf")},
        };
        for (auto it = montserratFiles.begin(); it != montserratFiles.end(); ++it) {
            const QString family = familyOf(QStringLiteral(":/fonts/") + it.value());
            // Failed files are left out of the map, so nearest() chooses only among families that
            // did load.
            if (!family.isEmpty())
                f.montserrat.insert(it.key(), family);
        }
        const QString regular = familyOf(QStringLiteral(":/fonts/Comfortaa-Regular.ttf"));
        const QString bold = familyOf(QStringLiteral(":/fonts/Comfortaa-Bold.ttf"));
        if (!regular.isEmpty())
            f.comfortaa.insert(400, regular);
        if (!bold.isEmpty())
            f.comfortaa.insert(700, bold);
        f.materialIcons = familyOf(QStringLiteral(":/fonts/MaterialIcons-Regular.ttf"));
        return f;
    }();
    return loaded;
}

// The family loaded for the nearest weight.
QString nearest(const QMap<int, QString> &byWeight, int weight)
{
    if (byWeight.isEmpty())
        return {};
    auto best = byWeight.begin();
    for (auto it = byWeight.begin(); it != byWeight.end(); ++it) {
        // Keys are visited in ascending order and the strict comparison keeps the earlier one on a
        // tie. With 400 and 700 loaded, 600 picks 700 (100 away against 300 less 100), while 550
        // is 150 from both and stays at 400.
        if (qAbs(it.key() - weight) < qAbs(best.key() - weight))
            best = it;
    }
    return best.value();
}

QFont make(const QString &family, const QString &fallback, qreal size, int weight, qreal letterSpacing)
{
    // An empty family means that no file of this typeface loaded.
    QFont font(family.isEmpty() ? fallback : family);
    // Qt rejects pixel sizes of zero or less, so tiny sizes are raised to 1; 13.5 rounds to 14.
    font.setPixelSize(qMax(1, qRound(size)));
    font.setWeight(static_cast<QFont::Weight>(qBound(100, weight, 900)));
    if (letterSpacing != 0)
        font.setLetterSpacing(QFont::AbsoluteSpacing, letterSpacing);
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace

void loadFonts()
{
    fonts();
}

QString montserratFamily(int weight)
{
    return nearest(fonts().montserrat, weight);
}

QString comfortaaFamily(int weight)
{
    return nearest(fonts().comfortaa, weight);
}

QString materialIconsFamily()
{
    return fonts().materialIcons;
}

QFont montserrat(qreal size, int weight, qreal letterSpacing)
{
    return make(montserratFamily(weight), QStringLiteral("Sans Serif"), size, weight, letterSpacing);
}

QFont comfortaa(qreal size, int weight, qreal letterSpacing)
{
    return make(comfortaaFamily(weight), QStringLiteral("Sans Serif"), size, weight, letterSpacing);
}

QFont materialIcons(qreal size)
{
    QFont font(materialIconsFamily());
    font.setPixelSize(qMax(1, qRound(size)));
    font.setHintingPreference(QFont::PreferNoHinting);
    return font;
}

} // namespace velmo
