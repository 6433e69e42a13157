#pragma once
// Two objects that carry structure: the outline entry (a bookmark the
// engine writes onto prepared pages: caption, page, position, level) and
// the sub-report object, which embeds another page of the report inside a
// band and prepares that page for the engine.
#include <QList>
#include <QString>
#include <cstdint>

#include "report/model/ReportView.h"

constexpr uint16_t DQOutlineViewVersion = 0;
constexpr uint16_t DQSubReportViewVersion = 0;

class TDQOutlineView : public TDQReportView
{
    DQ_CLASS(TDQOutlineView, TDQReportView)
public:
    TDQOutlineView();
    ~TDQOutlineView() override;

    // The outline stream is the whole object: no view part.
    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void DumpFields(QStringList &Lines) override;

    // Caption, page, top in device pixels and level, joined by character 1.
    void GetOutlineText(QString &Text) const;
    // Writes the object record; no events, no visibility test.
    void PlaceOnEndPage(TStream *Stream) override;
    void Prepare() override {}
    void Draw(TCanvas *) override {}
    void DefinePopupMenu(TObject *) override {}

    QString FCaption;
    int32_t FPageNo = 0;
    int32_t FLevel = 0;
};

enum TDQSubReportType { dqstFixed, dqstChild, dqstStretcheable };
const TTypeInfo *TypeInfoDQSubReportType();

class TDQSubReportView : public TDQReportView
{
    DQ_CLASS(TDQSubReportView, TDQReportView)
public:
    TDQSubReportView();
    ~TDQSubReportView() override;

    void LoadFromStream(TStream *Stream) override;
    void SaveToStream(TStream *Stream) override;
    void DumpFields(QStringList &Lines) override;

    // The embedded page, or null when SubPage names none.
    IDQViewPage *GetPage() const;
    // Prepares the embedded page (skipped in a two-pass build's final pass).
    void Prepare() override;
    // The design-time box; leaves the frame lines hidden.
    void Draw(TCanvas *aCanvas) override;
    bool CanPlaceOnGridView() const override { return true; }
    QString GetViewCommon() override { return QStringLiteral("[SubReport]"); }
    bool DrawAsPicture() override { return false; }

    bool GetReprintLastPage() const { return GetFlag(0x1); }
    void SetReprintLastPage(bool Value) { SetFlag(0x1, Value); }
    TDQSubReportType SubReportType() const { return FSubReportType; }
    void SetSubReportType(TDQSubReportType Value) { FSubReportType = Value; }
    int SubPage() const { return FSubPage; }
    void SetSubPage(int Value) { FSubPage = Value; }
    bool CanPrint() const { return FCanPrint; }

    int32_t FSubPage = -1;
    TDQSubReportType FSubReportType = dqstChild;
    bool FCanPrint = false;
};
