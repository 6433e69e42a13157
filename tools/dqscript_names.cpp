// dqscript_names FILE: writes the tables of every name the bound units
// register (units, classes, members, functions, constants, records and
// their members, event types) and of their plain names, for the units
// before Graphics and for the rest, which the script tool compiles in: it
// registers each group on the first lookup that may reach it. The file is
// rewritten only when its text changes.
#include <QFile>
#include <QStringList>
#include <algorithm>
#include <cstdio>
#include <cstdlib>

#include "platform/core/Exception.h"
#include "report/bindings/Units.h"
#include "tools/dqscript_names.h"

namespace {

// The C++ array Array of the names the units First to Last - 1 register,
// sorted by DeferredNameLess; empty with a message when a name is not plain
// ASCII.
QByteArray NameTable(const char *Array, int First, int Last, bool Plain)
{
    QStringList names;
    try {
        names = DQBind::RegisteredNames(First, Last, Plain);
    } catch (const Exception &e) {
        fprintf(stderr, "dqscript_names: %s\n", qPrintable(e.Message()));
        return QByteArray();
    }
    std::sort(names.begin(), names.end(), [](const QString &a, const QString &b) { return DeferredNameLess(a, b); });
    names.erase(std::unique(names.begin(), names.end(),
                            [](const QString &a, const QString &b) {
                                return !DeferredNameLess(a, b) && !DeferredNameLess(b, a);
                            }),
                names.end());
    QByteArray text = QByteArray("const char16_t *const ") + Array + "[] = {\n";
    for (const QString &name : names) {
        for (QChar c : name)
            if (c.unicode() < 0x20 || c.unicode() > 0x7E || c == u'"' || c == u'\\') {
                fprintf(stderr, "dqscript_names: name %s is not plain ASCII\n", qPrintable(name));
                return QByteArray();
            }
        text += "u\"" + name.toLatin1() + "\",\n";
    }
    return text + "};\n";
}

} // namespace

int main(int argc, char **argv)
{
    if (argc != 2) {
        fprintf(stderr, "usage: dqscript_names FILE\n");
        return 2;
    }
    DQBind::SetGuiPart(&DQBind::LinkedGuiPart());
    const int before = DQBind::UnitsBeforeGraphics, all = DQBind::UnitCount();
    const QByteArray tables[] = {
        NameTable("FirstUnitNames", 0, before, false),   NameTable("FirstUnitPlainNames", 0, before, true),
        NameTable("LaterUnitNames", before, all, false), NameTable("LaterUnitPlainNames", before, all, true),
    };
    QByteArray text = "// Written by dqscript_names: the names the bound units register.\n";
    for (const QByteArray &table : tables) {
        if (table.isEmpty())
            return 1;
        text += table;
    }
    QFile out(QString::fromLocal8Bit(argv[1]));
    if (out.open(QIODevice::ReadOnly) && out.readAll() == text)
        std::_Exit(0);
    out.close();
    if (!out.open(QIODevice::WriteOnly | QIODevice::Truncate) || out.write(text) != text.size()) {
        fprintf(stderr, "dqscript_names: cannot write %s\n", argv[1]);
        return 1;
    }
    out.close();
    // Nothing to tear down: the adapters and the tables go with the process.
    std::_Exit(0);
}
