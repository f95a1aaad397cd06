#include "browser/MyhtmlAdapter.h"

// tree.h brings the public API too, plus the tree's flags: the scripting flag makes <noscript> raw
// text, as in a browser that runs scripts, so links written for script-less clients are not links.
#include <myhtml/myhtml.h>
#include <myhtml/tree.h>

#ifdef __GLIBC__
#include <malloc.h>
#endif

#include <QThreadStorage>

#include <algorithm>

// Below, the adapter reaches into myhtml's internals, checked against Debian 12's libmodest-dev
// (0.0~git20210803.2540a03+ds: myhtml 4.0.5, mycore 0.1.0). Another version may lay them out differently.
#if MyHTML_VERSION_MAJOR != 4 || MyHTML_VERSION_MINOR != 0 || MyHTML_VERSION_PATCH != 5 ||                             \
    MyCORE_VERSION_MAJOR != 0 || MyCORE_VERSION_MINOR != 1 || MyCORE_VERSION_PATCH != 0
#error "myhtml is not the version whose internals MyhtmlAdapter.cpp was checked against (myhtml 4.0.5, mycore 0.1.0 \
of Debian 12's libmodest-dev 0.0~git20210803.2540a03+ds). Re-check, then update this check: the text-capacity mend \
(token->str.size against mchar_async_get_size_by_data after myhtml trims a text at its front), the piece look-up \
(tree->incoming_buf_first / incoming_buf, the list of input pieces walked to find each token's bytes), the \
tokenizer states and open-elements list read at the end of input and for the nesting cap, the tree's scripting \
flag, and the tag ids of MyhtmlAdapter.h."
#endif

namespace kestrova::html {

static_assert(std::size_t(Tag::Text) == MyHTML_TAG__TEXT);
static_assert(std::size_t(Tag::Comment) == MyHTML_TAG__COMMENT);
static_assert(std::size_t(Tag::Doctype) == MyHTML_TAG__DOCTYPE);
static_assert(std::size_t(Tag::A) == MyHTML_TAG_A);
static_assert(std::size_t(Tag::Address) == MyHTML_TAG_ADDRESS);
static_assert(std::size_t(Tag::Area) == MyHTML_TAG_AREA);
static_assert(std::size_t(Tag::Article) == MyHTML_TAG_ARTICLE);
static_assert(std::size_t(Tag::Aside) == MyHTML_TAG_ASIDE);
static_assert(std::size_t(Tag::Audio) == MyHTML_TAG_AUDIO);
static_assert(std::size_t(Tag::Base) == MyHTML_TAG_BASE);
static_assert(std::size_t(Tag::BlockQuote) == MyHTML_TAG_BLOCKQUOTE);
static_assert(std::size_t(Tag::Body) == MyHTML_TAG_BODY);
static_assert(std::size_t(Tag::Br) == MyHTML_TAG_BR);
static_assert(std::size_t(Tag::Canvas) == MyHTML_TAG_CANVAS);
static_assert(std::size_t(Tag::Caption) == MyHTML_TAG_CAPTION);
static_assert(std::size_t(Tag::Center) == MyHTML_TAG_CENTER);
static_assert(std::size_t(Tag::DataList) == MyHTML_TAG_DATALIST);
static_assert(std::size_t(Tag::Dd) == MyHTML_TAG_DD);
static_assert(std::size_t(Tag::Details) == MyHTML_TAG_DETAILS);
static_assert(std::size_t(Tag::Dialog) == MyHTML_TAG_DIALOG);
static_assert(std::size_t(Tag::Dir) == MyHTML_TAG_DIR);
static_assert(std::size_t(Tag::Div) == MyHTML_TAG_DIV);
static_assert(std::size_t(Tag::Dl) == MyHTML_TAG_DL);
static_assert(std::size_t(Tag::Dt) == MyHTML_TAG_DT);
static_assert(std::size_t(Tag::Fieldset) == MyHTML_TAG_FIELDSET);
static_assert(std::size_t(Tag::FigCaption) == MyHTML_TAG_FIGCAPTION);
static_assert(std::size_t(Tag::Figure) == MyHTML_TAG_FIGURE);
static_assert(std::size_t(Tag::Footer) == MyHTML_TAG_FOOTER);
static_assert(std::size_t(Tag::Form) == MyHTML_TAG_FORM);
static_assert(std::size_t(Tag::H1) == MyHTML_TAG_H1);
static_assert(std::size_t(Tag::H2) == MyHTML_TAG_H2);
static_assert(std::size_t(Tag::H3) == MyHTML_TAG_H3);
static_assert(std::size_t(Tag::H4) == MyHTML_TAG_H4);
static_assert(std::size_t(Tag::H5) == MyHTML_TAG_H5);
static_assert(std::size_t(Tag::H6) == MyHTML_TAG_H6);
static_assert(std::size_t(Tag::Head) == MyHTML_TAG_HEAD);
static_assert(std::size_t(Tag::Header) == MyHTML_TAG_HEADER);
static_assert(std::size_t(Tag::HGroup) == MyHTML_TAG_HGROUP);
static_assert(std::size_t(Tag::Hr) == MyHTML_TAG_HR);
static_assert(std::size_t(Tag::Html) == MyHTML_TAG_HTML);
static_assert(std::size_t(Tag::IFrame) == MyHTML_TAG_IFRAME);
static_assert(std::size_t(Tag::Legend) == MyHTML_TAG_LEGEND);
static_assert(std::size_t(Tag::Li) == MyHTML_TAG_LI);
static_assert(std::size_t(Tag::Link) == MyHTML_TAG_LINK);
static_assert(std::size_t(Tag::Listing) == MyHTML_TAG_LISTING);
static_assert(std::size_t(Tag::Main) == MyHTML_TAG_MAIN);
static_assert(std::size_t(Tag::Menu) == MyHTML_TAG_MENU);
static_assert(std::size_t(Tag::Meta) == MyHTML_TAG_META);
static_assert(std::size_t(Tag::Nav) == MyHTML_TAG_NAV);
static_assert(std::size_t(Tag::NoEmbed) == MyHTML_TAG_NOEMBED);
static_assert(std::size_t(Tag::NoFrames) == MyHTML_TAG_NOFRAMES);
static_assert(std::size_t(Tag::NoScript) == MyHTML_TAG_NOSCRIPT);
static_assert(std::size_t(Tag::Object) == MyHTML_TAG_OBJECT);
static_assert(std::size_t(Tag::Ol) == MyHTML_TAG_OL);
static_assert(std::size_t(Tag::OptGroup) == MyHTML_TAG_OPTGROUP);
static_assert(std::size_t(Tag::Option) == MyHTML_TAG_OPTION);
static_assert(std::size_t(Tag::P) == MyHTML_TAG_P);
static_assert(std::size_t(Tag::Param) == MyHTML_TAG_PARAM);
static_assert(std::size_t(Tag::PlainText) == MyHTML_TAG_PLAINTEXT);
static_assert(std::size_t(Tag::Pre) == MyHTML_TAG_PRE);
static_assert(std::size_t(Tag::Rp) == MyHTML_TAG_RP);
static_assert(std::size_t(Tag::Script) == MyHTML_TAG_SCRIPT);
static_assert(std::size_t(Tag::Section) == MyHTML_TAG_SECTION);
static_assert(std::size_t(Tag::Style) == MyHTML_TAG_STYLE);
static_assert(std::size_t(Tag::Summary) == MyHTML_TAG_SUMMARY);
static_assert(std::size_t(Tag::Table) == MyHTML_TAG_TABLE);
static_assert(std::size_t(Tag::TBody) == MyHTML_TAG_TBODY);
static_assert(std::size_t(Tag::Td) == MyHTML_TAG_TD);
static_assert(std::size_t(Tag::Template) == MyHTML_TAG_TEMPLATE);
static_assert(std::size_t(Tag::TextArea) == MyHTML_TAG_TEXTAREA);
static_assert(std::size_t(Tag::TFoot) == MyHTML_TAG_TFOOT);
static_assert(std::size_t(Tag::Th) == MyHTML_TAG_TH);
static_assert(std::size_t(Tag::THead) == MyHTML_TAG_THEAD);
static_assert(std::size_t(Tag::Title) == MyHTML_TAG_TITLE);
static_assert(std::size_t(Tag::Tr) == MyHTML_TAG_TR);
static_assert(std::size_t(Tag::Ul) == MyHTML_TAG_UL);
static_assert(std::size_t(Tag::Video) == MyHTML_TAG_VIDEO);
static_assert(std::size_t(Tag::Xmp) == MyHTML_TAG_XMP);

Tag Node::tag() const
{
    return Tag(myhtml_node_tag_id(m_node));
}

bool Node::isHtml() const
{
    return myhtml_node_namespace(m_node) == MyHTML_NAMESPACE_HTML;
}

std::optional<QByteArrayView> Node::attribute(std::string_view name) const
{
    myhtml_tree_attr_t* attribute = myhtml_attribute_by_key(m_node, name.data(), name.size());
    if (!attribute)
        return std::nullopt;
    size_t length = 0;
    const char* value = myhtml_attribute_value(attribute, &length);
    return value ? QByteArrayView(value, qsizetype(length)) : QByteArrayView();
}

bool Node::hasAttribute(std::string_view name) const
{
    return myhtml_attribute_by_key(m_node, name.data(), name.size()) != nullptr;
}

QByteArrayView Node::text() const
{
    size_t length = 0;
    const char* data = myhtml_node_text(m_node, &length);
    return data ? QByteArrayView(data, qsizetype(length)) : QByteArrayView();
}

QByteArrayView Node::tagName() const
{
    size_t length = 0;
    const char* name = myhtml_tag_name_by_id(m_node->tree, myhtml_node_tag_id(m_node), &length);
    return name ? QByteArrayView(name, qsizetype(length)) : QByteArrayView();
}

Node::AttributeCursor Node::firstAttribute() const
{
    return AttributeCursor(myhtml_node_attribute_first(m_node));
}

QByteArrayView Node::AttributeCursor::name() const
{
    size_t length = 0;
    const char* key = myhtml_attribute_key(static_cast<myhtml_tree_attr_t*>(m_attribute), &length);
    return key ? QByteArrayView(key, qsizetype(length)) : QByteArrayView();
}

QByteArrayView Node::AttributeCursor::value() const
{
    size_t length = 0;
    const char* value = myhtml_attribute_value(static_cast<myhtml_tree_attr_t*>(m_attribute), &length);
    return value ? QByteArrayView(value, qsizetype(length)) : QByteArrayView();
}

Node::AttributeCursor Node::AttributeCursor::next() const
{
    return AttributeCursor(myhtml_attribute_next(static_cast<myhtml_tree_attr_t*>(m_attribute)));
}

Node Node::firstChild() const
{
    return Node(myhtml_node_child(m_node));
}

Node Node::nextSibling() const
{
    return Node(myhtml_node_next(m_node));
}

Node Node::parent() const
{
    return Node(myhtml_node_parent(m_node));
}

namespace {

// myhtml looks up the piece holding each attribute and text by walking its list of pieces from the first
// one, a walk that grows with the page. The list is linked both ways, so the walk may as well start at the
// latest piece, next to where the tokenizer is. While this lives, the tree's list starts at the latest
// piece; the true first comes back when it goes, whichever way the parse ends.
class LatestPieceFirst
{
public:
    explicit LatestPieceFirst(myhtml_tree_t* tree) : m_tree(tree) {}
    ~LatestPieceFirst()
    {
        if (m_first)
            m_tree->incoming_buf_first = m_first;
    }
    LatestPieceFirst(const LatestPieceFirst&) = delete;
    LatestPieceFirst& operator=(const LatestPieceFirst&) = delete;

    // Before each piece is fed.
    void startAtLatest()
    {
        if (!m_tree->incoming_buf)
            return;
        if (!m_first)
            m_first = m_tree->incoming_buf_first;
        m_tree->incoming_buf_first = m_tree->incoming_buf;
    }

private:
    myhtml_tree_t* m_tree;
    mycore_incoming_buffer_t* m_first = nullptr;
};

// One parser and tree per thread, cleaned and reused: building them afresh for every page costs more in
// fresh memory pages than the parse itself saves.
class ThreadParser
{
public:
    ThreadParser() = default;
    ~ThreadParser() { release(); }
    ThreadParser(const ThreadParser&) = delete;
    ThreadParser& operator=(const ThreadParser&) = delete;

    // Gives back everything the parser holds; the next parse builds it afresh. Its pools keep the size
    // of the largest page parsed so far, hundreds of megabytes after a page at the size cap.
    void release()
    {
        if (m_tree)
            myhtml_tree_destroy(m_tree);
        if (m_parser)
            myhtml_destroy(m_parser);
        m_tree = nullptr;
        m_parser = nullptr;
        m_ready = false;
    }

    // The parsed tree, valid until the next parse on this thread; null when parsing failed.
    myhtml_tree_t* parse(QByteArrayView utf8, std::size_t maximumOpenElements)
    {
        if (!m_parser && !m_tree) {
            m_parser = myhtml_create();
            m_tree = myhtml_tree_create();
            m_ready = m_parser && m_tree &&
                      myhtml_init(m_parser, MyHTML_OPTIONS_PARSE_MODE_SINGLE, 1, 0) == MyHTML_STATUS_OK &&
                      myhtml_tree_init(m_tree, m_parser) == MyHTML_STATUS_OK;
            if (m_ready)
                myhtml_callback_tree_node_insert_set(m_tree, trueTextCapacity, nullptr);
        }
        if (!m_ready)
            return nullptr;
        myhtml_tree_clean(m_tree);
        myhtml_clean(m_parser);
        m_tree->flags = static_cast<myhtml_tree_flags>(m_tree->flags | MyHTML_TREE_FLAGS_SCRIPT);
        // The piecewise parse below needs at least one piece.
        if (utf8.isEmpty())
            return myhtml_parse(m_tree, MyENCODING_UTF_8, "", 0) == MyHTML_STATUS_OK ? m_tree : nullptr;
        myhtml_encoding_set(m_tree, MyENCODING_UTF_8);
        if (!feedPieces(utf8, maximumOpenElements))
            return nullptr;
        // A browser drops a construct the page stops inside (a tag, a doctype, a comment, the end tag of a
        // raw-text element), while myhtml's end of input turns some into text ("<metta" gives "metta").
        // So the end is left out there: what came before is already in the tree.
        // A lone "<" at the very end is text; a blank after it makes the tokenizer say so.
        if (m_tree->state == MyHTML_TOKENIZER_STATE_TAG_OPEN && myhtml_parse_chunk(m_tree, " ", 1) != MyHTML_STATUS_OK)
            return nullptr;
        if (endsCleanly() && myhtml_parse_chunk_end(m_tree) != MyHTML_STATUS_OK)
            return nullptr;
        return m_tree;
    }

    // A piece holds a few thousand tags at most, which bounds the work past the cap.
    static constexpr qsizetype chunkSize = 16 * 1024;

private:
    // Fed in pieces so that a page nesting too deep is cut where it gets there: myhtml scans the whole
    // stack of open elements for most start tags, which turns 100,000 nested blocks into minutes of work.
    // Browsers cap the depth of their trees as well; the links before the cut stay.
    bool feedPieces(QByteArrayView utf8, std::size_t maximumOpenElements)
    {
        LatestPieceFirst lookUp(m_tree);
        for (qsizetype at = 0, size = 0; at < utf8.size(); at += size) {
            // Pieces end before a tag, so that a cut leaves no half tag behind.
            size = std::min(chunkSize, utf8.size() - at);
            if (at + size < utf8.size()) {
                const qsizetype tag = utf8.sliced(at + 1, size - 1).lastIndexOf('<');
                if (tag >= 0)
                    size = tag + 1;
            }
            lookUp.startAtLatest();
            if (myhtml_parse_chunk(m_tree, utf8.data() + at, size_t(size)) != MyHTML_STATUS_OK)
                return false;
            if (m_tree->open_elements->length > maximumOpenElements)
                break;
        }
        return true;
    }

    // myhtml drops leading white space (and the newline after <pre>) by moving a text's start forward
    // without lowering the capacity it records, so text later joined onto that node ran past the end of
    // its block into its neighbours. Every text node gets its true capacity back as it enters the tree.
    static void trueTextCapacity(myhtml_tree_t*, myhtml_tree_node_t* node, void*)
    {
        myhtml_token_node_t* token = node->token;
        if (node->tag_id == MyHTML_TAG__TEXT && token && token->str.data)
            token->str.size = mchar_async_get_size_by_data(token->str.data);
    }

    // Whether the input stopped in plain text, where myhtml's end of input adds nothing a browser would not.
    // A <plaintext> element keeps the tokenizer's state at plain data, so it is looked for among the open
    // elements.
    bool endsCleanly() const
    {
        if (m_tree->state != MyHTML_TOKENIZER_STATE_DATA)
            return false;
        const myhtml_tree_list_t* open = m_tree->open_elements;
        for (size_t i = 0; i < open->length; ++i) {
            if (myhtml_node_tag_id(open->list[i]) == MyHTML_TAG_PLAINTEXT)
                return false;
        }
        return true;
    }

    myhtml_t* m_parser = nullptr;
    myhtml_tree_t* m_tree = nullptr;
    bool m_ready = false;
};

// Qt's per-thread storage, not thread_local: with MinGW's emulated TLS the memory of a thread_local can be
// freed before its destructor runs at thread exit, and the parser's clean-up then followed stale pointers
// into myhtml's wait-for-quit loop, which never ends. Qt deletes a thread's parser when the thread finishes.
ThreadParser& threadParser()
{
    static QThreadStorage<ThreadParser*> parsers;
    if (!parsers.hasLocalData())
        parsers.setLocalData(new ThreadParser);
    return *parsers.localData();
}

} // namespace

Node parseDocument(QByteArrayView utf8, std::size_t maximumOpenElements)
{
    myhtml_tree_t* tree = threadParser().parse(utf8, maximumOpenElements);
    return tree ? Node(myhtml_tree_get_document(tree)) : Node();
}

void releaseThreadParser()
{
    threadParser().release();
#ifdef __GLIBC__
    // glibc keeps what a worker thread freed in that thread's heap; hand it back to the system.
    malloc_trim(0);
#endif
}

} // namespace kestrova::html
