#pragma once
// A view's own stream part written and read back in a stream mode, for the
// object tests.
#include <gtest/gtest.h>

#include <memory>

#include "report/model/View.h"
#include "tests/model/ByteWriter.h"

inline QByteArray SaveView(TDQView *View, TDQStreamMode Mode = dqsmPrinting)
{
    View->StreamMode = Mode;
    TMemoryStream s;
    View->SaveToStream(&s);
    return s.Bytes();
}

// Reads Bytes into View; a read that stops short of their end fails the test.
inline void LoadView(TDQView *View, const QByteArray &Bytes, TDQStreamMode Mode = dqsmPrinting)
{
    View->StreamMode = Mode;
    TMemoryStream s;
    LoadBytes(s, Bytes);
    View->LoadFromStream(&s);
    EXPECT_EQ(s.Position(), s.Size()) << "stream not read to its end";
}

// A new T read from Bytes.
template <class T> std::unique_ptr<T> LoadNewView(const QByteArray &Bytes, TDQStreamMode Mode = dqsmPrinting)
{
    auto v = std::make_unique<T>();
    LoadView(v.get(), Bytes, Mode);
    return v;
}
