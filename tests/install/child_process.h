#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

namespace velmo::test {

struct ChildResult {
    bool ended = false;  // false: still running when the test gave up on it
    int exitCode = -1;   // meaningful when ended normally
    bool crashed = false;
    QString out;
    QString err;
};

// An environment that reaches neither a display nor the user's own files: HOME and
// the XDG directories lie inside home, and DISPLAY, WAYLAND_DISPLAY and
// QT_QPA_PLATFORM are unset, so a program that opened a window without being told
// -platform would fail.
QProcessEnvironment isolatedEnvironment(const QString &home, const QString &path = QStringLiteral("/usr/bin:/bin"));

// Runs program in workingDir until it ends (or 120 s pass, which fails the test).
ChildResult runToEnd(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                     const QString &workingDir);

// Starts the desktop program with arguments and waits until it has opened its
// database in dataDir (which must exist); then ends it. True when it got there;
// otherwise output holds what it printed.
bool opensItsDatabase(const QString &program, const QStringList &arguments, const QProcessEnvironment &environment,
                      const QString &dataDir, QString *output);

} // namespace velmo::test
