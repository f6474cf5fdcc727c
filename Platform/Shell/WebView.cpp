/*
 * Loads pages, extracts their text and links, and keeps a history for going back. LoadRequest and
 * ClickLink go through Navigate, which asks the delegate, reads the content, and then calls Show
 * to replace the current page. HTML given as text skips that question and is kept in the history,
 * since its address alone could not bring it back. The last history entry is the page on display
 * once a load has been recorded.
 */
#include "WebView.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <strings.h>

namespace platform::shell {

namespace {

bool StartsWithNoCase(const std::string& text, const char* prefix)
{
    const size_t n = std::char_traits<char>::length(prefix);
    return text.size() >= n && strncasecmp(text.c_str(), prefix, n) == 0;
}

// A colon counts only if letters, digits, '+', '-' or '.' alone come before it. So "mailto:x" has
// a scheme, while "a/b:c" and "p?t=1:2" are relative.
bool HasScheme(const std::string& href)
{
    size_t colon = href.find(':');
    if (colon == std::string::npos || colon == 0)
        return false;
    for (size_t i = 0; i < colon; ++i) {
        const char c = href[i];
        if (!std::isalnum(static_cast<unsigned char>(c)) && c != '+' && c != '-' && c != '.')
            return false;
    }
    return true;
}

std::string DecodeFilePath(const std::string& url)
{
    std::string path = url.substr(7);
    std::string out;
    for (size_t i = 0; i < path.size(); ++i) {
        if (path[i] == '%' && i + 2 < path.size() && std::isxdigit(static_cast<unsigned char>(path[i + 1])) &&
            std::isxdigit(static_cast<unsigned char>(path[i + 2]))) {
            out += static_cast<char>(std::stoi(path.substr(i + 1, 2), nullptr, 16));
            // Skips the two digits; the loop's own step skips the '%'.
            i += 2;
        } else if (path[i] == '?' || path[i] == '#') {
            break;
        } else {
            out += path[i];
        }
    }
    return out;
}

} // namespace

WebView::WebView(const Rect& frameIn)
    : frame(frameIn)
{
}

// An href with a scheme is returned unchanged, and an empty one gives the base with its query and
// fragment.
std::string WebView::Resolve(const std::string& base, const std::string& href)
{
    if (HasScheme(href))
        return href;
    if (href.empty())
        return base;
    std::string root = base;
    if (href[0] == '/') {
        // Keep "scheme://host" of the base.
        size_t schemeEnd = root.find("://");
        // The search starts after "://" so that its slashes are not taken for the start of the
        // path. Without a scheme the index is 0 and the href alone remains; without a path the
        // whole base is kept.
        size_t pathStart = schemeEnd == std::string::npos ? 0 : root.find('/', schemeEnd + 3);
        if (StartsWithNoCase(root, "file://"))
            pathStart = 7;
        return (pathStart == std::string::npos ? root : root.substr(0, pathStart)) + href;
    }
    // Done before the search for the last slash, because a query may hold slashes too: a base
    // ending in "d/a?p=x/y" with href "b" gives an address ending in "d/b".
    size_t cut = root.find_first_of("?#");
    if (cut != std::string::npos)
        root.erase(cut);
    size_t slash = root.rfind('/');
    if (slash != std::string::npos && slash + 1 >= root.find("://") + 3)
        root.erase(slash + 1);
    else
        root += '/';
    return root + href;
}

// One pass over the characters, with `tag` collecting what stands between '<' and '>'. A '>'
// outside a tag stays in the text, and after a '<' that is never closed the rest is dropped.
void WebView::Show(const std::string& url, const std::string& html)
{
    m_url = url;
    m_links.clear();
    m_text.clear();
    // Text outside the tags; href="..." values as links.
    bool inTag = false;
    std::string tag;
    for (char c : html) {
        if (c == '<') {
            inTag = true;
            tag.clear();
        } else if (c == '>' && inTag) {
            inTag = false;
            // Takes the first quoted href of a tag, matched in lower case. For the tag text a
            // href="b.html", `at` is 2, the quote is at 7, and the value runs from 8 up to the
            // closing quote at 14, which is 6 characters.
            const size_t at = tag.find("href=");
            if (at != std::string::npos && at + 5 < tag.size()) {
                const char quote = tag[at + 5];
                if (quote == '"' || quote == '\'') {
                    const size_t end = tag.find(quote, at + 6);
                    if (end != std::string::npos)
                        m_links.push_back(tag.substr(at + 6, end - at - 6));
                }
            }
        } else if (inTag) {
            tag += c;
        } else {
            m_text += c;
        }
    }
}

// `record` is false when going back, because the page is already the last history entry.
void WebView::Navigate(const std::string& url, NavigationType type, bool record)
{
    if (m_delegate && !m_delegate->ShouldStartLoad(*this, url, type))
        return;
    if (m_delegate)
        m_delegate->DidStartLoad(*this);
    // Stays empty for http, https and about addresses, so Show then clears the text and links.
    std::string html;
    if (StartsWithNoCase(url, "file://")) {
        std::ifstream in(DecodeFilePath(url), std::ios::binary);
        // Show has not run yet, so on failure the previous page, its address and the history stay
        // as they were.
        if (!in) {
            if (m_delegate)
                m_delegate->DidFailLoad(*this, "the file cannot be read");
            return;
        }
        std::ostringstream text;
        text << in.rdbuf();
        html = text.str();
    } else if (!StartsWithNoCase(url, "http://") && !StartsWithNoCase(url, "https://") &&
               !StartsWithNoCase(url, "about:")) {
        if (m_delegate)
            m_delegate->DidFailLoad(*this, "unsupported address");
        return;
    }
    Show(url, html);
    if (record)
        m_history.push_back({url, false, {}});
    if (m_delegate)
        m_delegate->DidFinishLoad(*this);
}

void WebView::LoadRequest(const std::string& url)
{
    Navigate(url, NavigationType::Other, true);
}

void WebView::LoadHTMLString(const std::string& html, const std::string& baseURL)
{
    if (m_delegate)
        m_delegate->DidStartLoad(*this);
    Show(baseURL, html);
    m_history.push_back({baseURL, true, html});
    if (m_delegate)
        m_delegate->DidFinishLoad(*this);
}

void WebView::ClickLink(const std::string& href)
{
    Navigate(Resolve(m_url, href), NavigationType::LinkClicked, true);
}

void WebView::GoBack()
{
    if (!CanGoBack())
        return;
    // Drops the page being left; CanGoBack guarantees that one remains.
    m_history.pop_back();
    const Page& page = m_history.back();
    if (!page.fromText) {
        Navigate(page.url, NavigationType::BackForward, false);
        return;
    }
    if (m_delegate)
        m_delegate->DidStartLoad(*this);
    Show(page.url, page.html);
    if (m_delegate)
        m_delegate->DidFinishLoad(*this);
}

} // namespace platform::shell
