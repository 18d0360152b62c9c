#pragma once

#include <QStringList>

class QWidget;

namespace velmo {

class AutoSizeText;

// The labels of the pilot and co-pilot rows ("Pilot:" / "Lead:" and
// "Co-Pilot:"): one size for all of them, the largest from 30 down to 18 at
// which every one fits the 100-wide label column, so that the rows match.
qreal personLabelSize(const QStringList &labels);

// One such label, at that size, 100 wide.
AutoSizeText *personLabel(const QString &text, qreal size, bool accent, QWidget *parent);

} // namespace velmo
