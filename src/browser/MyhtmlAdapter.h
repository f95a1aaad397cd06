#pragma once

// The one door to myhtml: the rest of the browser room sees the parsed tree only through this small node
// API, and only MyhtmlAdapter.cpp includes myhtml's headers (its own library keeps them private).

#include <QByteArrayView>

#include <cstddef>
#include <optional>
#include <string_view>

struct myhtml_tree_node; // myhtml's node; only the adapter looks inside it

namespace kestrova::html {

// The tags the browser room asks about, by myhtml's tag ids (the adapter checks each against myhtml's
// own); any other element has some other value.
enum class Tag : std::size_t {
    Text = 0x001,
    Comment = 0x002,
    A = 0x004,
    Address = 0x007,
    Area = 0x00a,
    Article = 0x00b,
    Aside = 0x00c,
    Audio = 0x00d,
    Base = 0x00f,
    BlockQuote = 0x016,
    Body = 0x017,
    Br = 0x018,
    Canvas = 0x01a,
    Caption = 0x01b,
    Center = 0x01c,
    DataList = 0x023,
    Dd = 0x024,
    Details = 0x026,
    Dialog = 0x028,
    Dir = 0x029,
    Div = 0x02a,
    Dl = 0x02b,
    Dt = 0x02c,
    Fieldset = 0x02f,
    FigCaption = 0x030,
    Figure = 0x031,
    Footer = 0x033,
    Form = 0x034,
    H1 = 0x037,
    H2 = 0x038,
    H3 = 0x039,
    H4 = 0x03a,
    H5 = 0x03b,
    H6 = 0x03c,
    Head = 0x03d,
    Header = 0x03e,
    HGroup = 0x03f,
    Hr = 0x040,
    Html = 0x041,
    IFrame = 0x043,
    Legend = 0x04c,
    Li = 0x04d,
    Link = 0x04e,
    Listing = 0x04f,
    Main = 0x050,
    Menu = 0x054,
    Meta = 0x056,
    Nav = 0x059,
    NoEmbed = 0x05b,
    NoFrames = 0x05c,
    NoScript = 0x05d,
    Object = 0x05e,
    Ol = 0x05f,
    OptGroup = 0x060,
    Option = 0x061,
    P = 0x063,
    Param = 0x064,
    PlainText = 0x065,
    Pre = 0x066,
    Rp = 0x06a,
    Script = 0x070,
    Section = 0x071,
    Style = 0x078,
    Summary = 0x07a,
    Table = 0x07d,
    TBody = 0x07e,
    Td = 0x07f,
    Template = 0x080,
    TextArea = 0x081,
    TFoot = 0x082,
    Th = 0x083,
    THead = 0x084,
    Title = 0x086,
    Tr = 0x087,
    Ul = 0x08b,
    Video = 0x08d,
    Xmp = 0x08f,
};

// A node of the tree this thread parsed last, or a null node. It lives until the next parse on this thread.
class Node
{
public:
    Node() = default;
    explicit operator bool() const { return m_node != nullptr; }
    friend bool operator==(Node, Node) = default;

    Tag tag() const;
    // In the HTML namespace (not SVG or MathML).
    bool isHtml() const;
    // An HTML element of that tag; false for a null node.
    bool is(Tag tag) const { return m_node && isHtml() && this->tag() == tag; }
    // The first attribute of that (lower-case) name: its value's UTF-8 bytes, empty when it has no value;
    // nullopt when there is no such attribute.
    std::optional<QByteArrayView> attribute(std::string_view name) const;
    bool hasAttribute(std::string_view name) const;
    // The UTF-8 text of a text node.
    QByteArrayView text() const;

    Node firstChild() const;
    Node nextSibling() const;
    Node parent() const;

private:
    friend Node parseDocument(QByteArrayView utf8, std::size_t maximumOpenElements);
    explicit Node(myhtml_tree_node* node) : m_node(node) {}

    myhtml_tree_node* m_node = nullptr;
};

// Parses a page of UTF-8 as an HTML5 browser does (scripting on, so <noscript> is raw text) with this
// thread's parser, and returns the document node; a null node when parsing failed. A page nesting deeper
// than maximumOpenElements is cut where it gets there; what came before stays.
Node parseDocument(QByteArrayView utf8, std::size_t maximumOpenElements);

// Gives back everything this thread's parser holds (its pools keep the size of the largest page parsed so
// far) and hands freed memory back to the system; the next parse builds the parser afresh.
void releaseThreadParser();

// Depth-first walk of the subtree below root without recursion: enter(node) says whether to descend;
// leave(node, entered) runs after a node and everything below it, with what enter said. The walk ends
// early once stop() says so, checked before each node.
template <typename Enter, typename Leave, typename Stop> void walk(Node root, Enter enter, Leave leave, Stop stop)
{
    Node node = root.firstChild();
    while (node && !stop()) {
        const bool entered = enter(node);
        if (entered) {
            if (const Node child = node.firstChild()) {
                node = child;
                continue;
            }
        }
        leave(node, entered);
        // Climb until a next sibling; every node climbed to was entered.
        while (node) {
            if (const Node next = node.nextSibling()) {
                node = next;
                break;
            }
            node = node.parent();
            if (node == root)
                node = Node();
            else if (node)
                leave(node, true);
        }
    }
}

template <typename Enter, typename Leave> void walk(Node root, Enter enter, Leave leave)
{
    walk(root, enter, leave, [] { return false; });
}

} // namespace kestrova::html
