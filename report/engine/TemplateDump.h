#pragma once
// The pages and objects of a loaded template as text lines, one per page
// and one per object (dqtool dump-dqf and dump-dqt print them):
//   Page=<index> Class=<class> Name=<name>
//   Object=<type code> Class=<class> Name=<name> Left=<l> Top=<t> Width=<w> Height=<h>
// with " BandType=<ordinal>" for bands and " Text=<lines>" for text objects
// (lines joined by the two characters \n, a backslash written \\).
// With TextStyle, a text object's line also carries " HAlign=<name>
// VAlign=<name> Font=<name>,<size>,<styles>" (styles as "[fsBold]").
#include <QStringList>

class TDQReport;

QStringList DQDumpPages(TDQReport &Report, bool TextStyle = false);
// Lines joined as in the Text field.
QString DQDumpJoin(const QStringList &Lines);
