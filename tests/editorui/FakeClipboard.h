#pragma once

#include <QByteArray>
#include <QMap>
#include <QString>

#include "platform/widgets/UiServices.h"

// Behaves like the system clipboard: new text drops the other formats.
// Installed for its lifetime, the previous clipboard back afterwards.
struct FakeClipboard final : IDQClipboard
{
    QString Txt;
    QMap<QString, QByteArray> Formats;
    IDQClipboard *Old = DQSetClipboard(this);
    ~FakeClipboard() override { DQSetClipboard(Old); }
    QString Text() override { return Txt; }
    void SetText(const QString &t) override
    {
        Txt = t;
        Formats.clear();
    }
    bool HasFormat(const QString &f) override { return Formats.contains(f); }
    QByteArray Data(const QString &f) override { return Formats.value(f); }
    void SetData(const QString &f, const QByteArray &d) override { Formats[f] = d; }
};
