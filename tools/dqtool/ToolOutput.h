#pragma once
// How every dqtool command writes its results: UTF-8 lines on standard
// output, and a failure as one "ERROR: " line (line breaks of the message
// kept, carriage returns made blanks) with status 1.
#include <QByteArray>
#include <QString>
#include <cstdio>

inline void Print(const QString &Line)
{
    const QByteArray b = (Line + u'\n').toUtf8();
    std::fwrite(b.constData(), 1, b.size(), stdout);
}

inline int Fail(const QString &Message)
{
    Print(QStringLiteral("ERROR: ") + QString(Message).replace(u'\r', u' ').trimmed());
    return 1;
}
