/*
 * Checks that a component tree survives being written to a binary object stream and read back,
 * with its names, ownership and references between components. Head and LinkTo assemble streams by
 * hand, and TreeBytes is both the output expected from the writer and the input given to the
 * reader, so the two are held to the same bytes. Tests that read child nodes call RegisterNodes
 * first, as the reader has to find a child's class from the name in the stream. The later tests
 * feed in bad streams and check what the root still owns after the error.
 */
#include <gtest/gtest.h>

#include "report/model/ObjectStream.h"
#include "report/model/Variables.h"
#include "tests/support/ByteWriter.h"

namespace {

class TStreamNode : public TComponent
{
    DQ_CLASS(TStreamNode, TComponent)
public:
    using TComponent::TComponent;
    int FSize = 0;
    TObjectRef<TComponent> FLink;
    int FLoadedCalls = 0;
    bool FWasLoading = false;

    TComponent *Link() const { return FLink.Get(); }
    void SetLink(TComponent *Value) { FLink = Value; }
    void Loaded() override
    {
        ++FLoadedCalls;
        // Sampled before the base method runs, so the tests see the state in which Loaded was
        // called, not the one the base method leaves behind.
        FWasLoading = ComponentState().Contains(csLoading);
        TComponent::Loaded();
    }
};

// Registered, but no component.
class TStreamPlain : public TPersistent
{
    DQ_CLASS(TStreamPlain, TPersistent)
public:
    TStreamPlain() = default;
};

// A collection item that refers to a component.
class TStreamRefItem : public TDQNamedItem
{
    DQ_CLASS(TStreamRefItem, TDQNamedItem)
public:
    TStreamRefItem() = default;
    TObjectRef<TComponent> FTarget;
    TComponent *Target() const { return FTarget.Get(); }
    void SetTarget(TComponent *Value) { FTarget = Value; }
};

// Several tests call this in one process, so registering the same classes again has to be
// accepted. TStreamRefItem is not listed because the collection test hands its class to
// TDQNamedItems directly.
void RegisterNodes() { RegisterClasses({TStreamNode::StaticClass(), TStreamPlain::StaticClass()}); }

TStreamNode *Node(TComponent *Owner, const char *Name)
{
    auto *n = new TStreamNode(Owner); // owned by Owner
    n->SetName(QString::fromLatin1(Name));
    return n;
}

// One component record: class, name, properties; children follow.
ByteWriter &Head(ByteWriter &W, const char *Name)
{
    // Strings carry a one-byte length in front; 11 is the length of "TStreamNode". The property
    // list stays open: the caller adds properties, ends them with a 0 byte and ends the child list
    // with another.
    return W.U8(11).Raw("TStreamNode").U8(int(strlen(Name))).Raw(Name);
}
ByteWriter &LinkTo(ByteWriter &W, const char *Ref)
{
    W.U8(4).Raw("Link");
    if (!Ref)
        return W.U8(13); // nil
    // A reference is stored as a name, which lets it point at a component that comes later in the
    // stream.
    return W.U8(7).U8(int(strlen(Ref))).Raw(Ref);
}

// Root -> B.C; A (Size 3) -> B, forward; B -> the root; C -> nil.
QByteArray TreeBytes()
{
    ByteWriter w;
    w.Raw("TPF0");
    Head(w, "Root");
    LinkTo(w, "B.C").U8(0);
    Head(w, "A").U8(4).Raw("Size").U8(2).U8(3);
    // The first 0 ends A's properties, the second its empty child list. B below gets only the
    // first, so the C that follows becomes B's child.
    LinkTo(w, "B").U8(0).U8(0);
    Head(w, "B");
    LinkTo(w, "Owner").U8(0);
    Head(w, "C");
    LinkTo(w, nullptr).U8(0).U8(0);
    w.U8(0); // end of B's children
    w.U8(0); // end of the root's children
    return w.B;
}

void Read(const QByteArray &Bytes, TComponent *Root)
{
    TMemoryStream s;
    LoadBytes(s, Bytes);
    DQReadObjFromStream(&s, Root);
}

} // namespace

// The default of 0 keeps Size out of the stream when it is 0, so in TreeBytes only A has it. An
// empty Link is still written, as nil, which C shows.
DQ_BEGIN_CLASS(TStreamNode)
    b.Int("Size", &Self::FSize, &Self::FSize, 0);
    b.Obj("Link", TComponent::StaticClass(), &Self::Link, &Self::SetLink);
DQ_END_CLASS

DQ_IMPLEMENT_CLASS(TStreamPlain)

DQ_BEGIN_CLASS(TStreamRefItem)
    b.Obj("Target", TComponent::StaticClass(), &Self::Target, &Self::SetTarget);
DQ_END_CLASS

TEST(ObjectStream, ChildrenAndReferencesAreWrittenAsATree)
{
    TStreamNode root;
    root.SetName(QStringLiteral("Root"));
    TStreamNode *a = Node(&root, "A");
    TStreamNode *b = Node(&root, "B");
    TStreamNode *c = Node(b, "C");
    a->FSize = 3;
    a->SetLink(b);
    b->SetLink(&root);
    // C belongs to B and not to the root, so this link is written as the path "B.C".
    root.SetLink(c);
    TMemoryStream s;
    DQWriteObjToStream(&s, &root);
    EXPECT_EQ(s.Bytes(), TreeBytes());
}

TEST(ObjectStream, ChildrenAreCreatedAndReferencesResolved)
{
    RegisterNodes();
    TStreamNode root;
    root.SetName(QStringLiteral("Root")); // the root keeps its own name
    Read(TreeBytes(), &root);
    ASSERT_EQ(root.ComponentCount(), 2);
    auto *a = dynamic_cast<TStreamNode *>(root.FindComponent(QStringLiteral("A")));
    auto *b = dynamic_cast<TStreamNode *>(root.FindComponent(QStringLiteral("B")));
    ASSERT_TRUE(a && b);
    ASSERT_EQ(b->ComponentCount(), 1);
    auto *c = dynamic_cast<TStreamNode *>(b->Components(0));
    ASSERT_TRUE(c);
    EXPECT_EQ(c->Name(), QStringLiteral("C"));
    EXPECT_EQ(a->FSize, 3);
    EXPECT_EQ(a->Link(), b) << "a reference to a later sibling";
    EXPECT_EQ(b->Link(), &root);
    EXPECT_EQ(root.Link(), c) << "a nested name path";
    EXPECT_EQ(c->Link(), nullptr);
    // Loaded has to run exactly once per component, the root included, while csLoading is still
    // set; the flag must be gone once the read returns.
    for (TStreamNode *n : {&root, a, b, c}) {
        EXPECT_EQ(n->FLoadedCalls, 1) << n->Name().toStdString();
        EXPECT_TRUE(n->FWasLoading);
        EXPECT_FALSE(n->ComponentState().Contains(csLoading));
    }

    // Written again, the tree gives the same bytes.
    TMemoryStream again;
    DQWriteObjToStream(&again, &root);
    EXPECT_EQ(again.Bytes(), TreeBytes());
}

// Comparing pointers proves that the reader reused the existing A and B. New objects with the same
// names would pass a check by name only.
TEST(ObjectStream, OwnedChildOfTheSameNameIsFilledInPlace)
{
    RegisterNodes();
    TStreamNode root;
    TStreamNode *a = Node(&root, "A");
    TStreamNode *b = Node(&root, "B");
    Node(b, "C")->SetLink(a); // the stream sets it back to nil
    Read(TreeBytes(), &root);
    ASSERT_EQ(root.ComponentCount(), 2);
    EXPECT_EQ(root.Components(0), a);
    EXPECT_EQ(root.Components(1), b);
    EXPECT_EQ(a->FSize, 3);
    EXPECT_EQ(a->Link(), b);
    EXPECT_EQ(static_cast<TStreamNode *>(b->Components(0))->Link(), nullptr);
}

TEST(ObjectStream, BadChildrenAndReferencesAreRefused)
{
    RegisterNodes();
    // Builds a root without properties and with one child. The three closing zeros end the child's
    // properties, the child's own children and the root's children.
    auto child = [](const char *Cls, const char *Name, const char *Ref) {
        ByteWriter w;
        w.Raw("TPF0");
        Head(w, "Root").U8(0);
        w.U8(int(strlen(Cls))).Raw(Cls).U8(int(strlen(Name))).Raw(Name);
        if (Ref)
            LinkTo(w, Ref);
        w.U8(0).U8(0).U8(0);
        return w.B;
    };
    // children: what the root owns afterwards (complete children stay).
    struct Case { QByteArray bytes; const char *message; int children; };
    const QByteArray tree = TreeBytes();
    // A bad class or component name fails before the child is complete, so the root owns nothing.
    // A bad reference fails only after the child was read, so A stays. The cut stream loses its
    // last four zeros and ends right after C's nil link, when A is already complete.
    const Case cases[] = {
        {child("TNoSuchClass", "A", nullptr), "TNoSuchClass", 0},
        {child("TStreamPlain", "A", nullptr), "TStreamPlain", 0},
        {child("TStreamNode", "1A", nullptr), "1A", 0},
        {child("TStreamNode", "A", "Nobody"), "Nobody", 1},
        {child("TStreamNode", "A", "A.Deeper"), "A.Deeper", 1},
        {child("TStreamNode", "A", "A..B"), "A..B", 1},
        {tree.left(tree.size() - 4), "position", 1}, // cut inside C: B goes with it
    };
    for (const Case &c : cases) {
        TStreamNode root;
        try {
            Read(c.bytes, &root);
            ADD_FAILURE() << c.message;
        } catch (const EReadError &e) {
            EXPECT_TRUE(e.Message().contains(QLatin1String(c.message))) << e.Message().toStdString();
            EXPECT_TRUE(e.Message().contains(QStringLiteral("position"))) << e.Message().toStdString();
        }
        // A failed read must not leave the root marked as loading.
        EXPECT_FALSE(root.ComponentState().Contains(csLoading)) << c.message;
        EXPECT_EQ(root.ComponentCount(), c.children) << c.message;
    }

    // A wrapped collection has no components to refer to; in particular
    // not the wrapper, which is gone after the read.
    TDQNamedItems items(nullptr, TStreamRefItem::StaticClass());
    TMemoryStream wrapped;
    // The wrapper has an empty name and one property P holding a collection (14) with a single
    // item. The item's Target is the name "Owner", which in TreeBytes led from B to the root but
    // must find nothing here.
    LoadBytes(wrapped, ByteWriter()
                           .Raw("TPF0").U8(17).Raw("TWrapperComponent").U8(0)
                           .U8(1).Raw("P").U8(14).U8(1).U8(6).Raw("Target").U8(7).U8(5).Raw("Owner").U8(0).U8(0)
                           .U8(0).U8(0)
                           .B);
    EXPECT_THROW(DQReadObjFromStream(&wrapped, &items), EReadError);

    // An owned component of another class under the stored name.
    TComponent root;
    auto *plain = new TComponent(&root);
    plain->SetName(QStringLiteral("A"));
    // The name matches but the class does not, so the existing A is neither filled nor replaced,
    // and the root still owns one component.
    EXPECT_THROW(Read(child("TStreamNode", "A", nullptr), &root), EReadError);
    EXPECT_EQ(root.ComponentCount(), 1);
}

TEST(ObjectStream, HostileNestingIsRefused)
{
    RegisterNodes();
    // Children inside children, far deeper than any real tree.
    ByteWriter w;
    w.Raw("TPF0");
    Head(w, "Root").U8(0);
    // Each head ends its properties but not its children, so every N lies inside the one before
    // it.
    for (int i = 0; i < 500; ++i)
        Head(w, "N").U8(0);
    TStreamNode root;
    EXPECT_THROW(Read(w.B, &root), EReadError);
    // The outermost N was never completed, so it is dropped along with all it held, as B is in the
    // cut stream.
    EXPECT_EQ(root.ComponentCount(), 0);

}
