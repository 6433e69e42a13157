#pragma once
// dqtool subcommands of the report engine: template and template-library
// dumps, load-save round trips and expressions over a template.
#include <QStringList>

class TDQCustomPage;
class TDQReport;

// dump-dqf FILE: "Version=<n>", then per page "Page=<i> Class=<c> Name=<n>"
// and per object of that page "Object=<code> Class=<c> Name=<n> Left=<l>
// Top=<t> Width=<w> Height=<h>", with " BandType=<ordinal>" for bands and
// " Text=<lines joined by \n> HAlign=<a> VAlign=<a> Font=<name>,<size>,<styles>"
// for text objects. Object records the load skipped are printed as
// "WARNING: <offset, class, why>" lines on stderr; the exit code stays 0.
int DQToolDumpDqf(const QStringList &Args);
// dump-dqt FILE: "Version=<n>", "Description=<text>", "Bitmap=<w>x<h>" (or
// "Bitmap=none"), then pages and objects (and warnings) as dump-dqf.
int DQToolDumpDqt(const QStringList &Args);
// roundtrip FILE OUT: loads a template (.dqf) or template-library file
// (.dqt) and saves it again.
int DQToolRoundtrip(const QStringList &Args);
// eval TEMPLATE EXPRESSION: the expression's value with the template's
// dictionary and the function libraries.
int DQToolEval(const QStringList &Args);

// Loads File into Report for a window subcommand and answers its page Page
// (1-based). A missing file, a refused load or a page past the count throws
// the message the tool prints; skipped object records are printed as
// dump-dqf prints them.
TDQCustomPage *DQToolLoadTemplatePage(TDQReport &Report, const QString &File, int Page);
