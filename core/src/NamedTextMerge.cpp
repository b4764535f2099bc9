// A three-way merge of short texts at the grain of field tokens: the changes
// from `from` to `to`, put into `now`.

#include "NamedTextMerge.h"

#include <wx/wxcrt.h>

#include <algorithm>
#include <cstddef>
#include <map>

namespace {

// A token a form element's name makes: "[name]", or "[name_price]" and the
// like. Longer bracketed runs are prose and compare a character at a time.
constexpr std::size_t kLongestToken = 128;
// Ids of tokens start above every Unicode code point, which single
// characters keep as their ids.
constexpr int kFirstTokenId = 0x110000;
// The most edits a comparison follows before giving up: far more than
// anyone types between a step and its undo, and it bounds the comparison's
// memory (a few MB) for texts as long as an email's body.
constexpr int kMostEdits = 2000;

struct Symbol {
    std::size_t start;
    std::size_t length;
    int id;
    bool token;
};

class Symbols {
public:
    std::vector<Symbol> split(const wxString& text)
    {
        std::vector<Symbol> out;
        out.reserve(text.length());
        const std::size_t length = text.length();
        for (std::size_t i = 0; i < length;) {
            const std::size_t end = tokenEnd(text, i);
            if (end != 0) {
                out.push_back(Symbol{i, end - i, tokenId(text.substr(i, end - i)), true});
                i = end;
            } else {
                out.push_back(Symbol{i, 1, static_cast<int>(text[i].GetValue()), false});
                ++i;
            }
        }
        return out;
    }

private:
    // One past the "]" of a token opening at `i`, or 0 when none does.
    static std::size_t tokenEnd(const wxString& text, std::size_t i)
    {
        if (text[i] != '[')
            return 0;
        const std::size_t last = std::min(text.length(), i + kLongestToken);
        for (std::size_t j = i + 1; j < last; ++j) {
            const wxUniChar c = text[j];
            if (c == ']')
                return j > i + 1 ? j + 1 : 0;
            if (c == '[' || c == '\n' || c == '\r')
                return 0;
        }
        return 0;
    }

    int tokenId(const wxString& token)
    {
        const auto [found, added] =
            m_ids.try_emplace(token, kFirstTokenId + static_cast<int>(m_ids.size()));
        (void)added;
        return found->second;
    }

    std::map<wxString, int> m_ids;
};

// Symbols [a0, a1) of the first sequence stand as [b0, b1) in the second.
struct Hunk {
    std::size_t a0, a1, b0, b1;
};

// Myers' comparison of the middle of two sequences, after their common head
// and tail are set aside. False when they differ by more than kMostEdits.
bool compare(const std::vector<Symbol>& a, const std::vector<Symbol>& b, std::vector<Hunk>& out)
{
    std::size_t head = 0;
    while (head < a.size() && head < b.size() && a[head].id == b[head].id)
        ++head;
    std::size_t tail = 0;
    while (tail < a.size() - head && tail < b.size() - head &&
           a[a.size() - 1 - tail].id == b[b.size() - 1 - tail].id)
        ++tail;
    const int n = static_cast<int>(a.size() - head - tail);
    const int m = static_cast<int>(b.size() - head - tail);
    if (n == 0 && m == 0)
        return true;
    if (n == 0 || m == 0) {
        out.push_back(Hunk{head, head + static_cast<std::size_t>(n), head,
                           head + static_cast<std::size_t>(m)});
        return true;
    }
    const auto same = [&](int x, int y) {
        return a[head + static_cast<std::size_t>(x)].id == b[head + static_cast<std::size_t>(y)].id;
    };

    const int most = std::min(n + m, kMostEdits);
    const int offset = most + 1;
    std::vector<int> v(static_cast<std::size_t>(2 * most + 3), 0);
    const auto at = [&](std::vector<int>& row, int k) -> int& {
        return row[static_cast<std::size_t>(k + offset)];
    };
    // The furthest x of every diagonal after each number of edits, for the
    // way back.
    std::vector<std::vector<int>> rounds;
    int found = -1;
    for (int d = 0; d <= most && found < 0; ++d) {
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && at(v, k - 1) < at(v, k + 1))) ? at(v, k + 1)
                                                                         : at(v, k - 1) + 1;
            int y = x - k;
            while (x < n && y < m && same(x, y)) {
                ++x;
                ++y;
            }
            at(v, k) = x;
            if (x >= n && y >= m)
                found = d;
        }
        rounds.push_back(v);
    }
    if (found < 0)
        return false;

    // Back from the end, collecting the symbols both keep.
    std::vector<std::pair<int, int>> kept;
    int x = n;
    int y = m;
    for (int d = found; d > 0; --d) {
        std::vector<int>& before = rounds[static_cast<std::size_t>(d - 1)];
        const int k = x - y;
        const int previousK =
            (k == -d || (k != d && at(before, k - 1) < at(before, k + 1))) ? k + 1 : k - 1;
        const int previousX = at(before, previousK);
        const int previousY = previousX - previousK;
        // Where the one edit of this round left off, before its snake.
        const int editX = previousK == k + 1 ? previousX : previousX + 1;
        while (x > editX && y > editX - k)
            kept.emplace_back(--x, --y);
        x = previousX;
        y = previousY;
    }
    while (x > 0 && y > 0) // the snake of the first round
        kept.emplace_back(--x, --y);
    std::reverse(kept.begin(), kept.end());

    int ax = 0;
    int by = 0;
    const auto gap = [&](int toA, int toB) {
        if (toA > ax || toB > by)
            out.push_back(
                Hunk{head + static_cast<std::size_t>(ax), head + static_cast<std::size_t>(toA),
                     head + static_cast<std::size_t>(by), head + static_cast<std::size_t>(toB)});
    };
    for (const auto& [i, j] : kept) {
        gap(i, j);
        ax = i + 1;
        by = j + 1;
    }
    gap(n, m);
    return true;
}

bool allTokens(const std::vector<Symbol>& symbols, std::size_t from, std::size_t to)
{
    for (std::size_t i = from; i < to; ++i) {
        if (!symbols[i].token)
            return false;
    }
    return true;
}

// The settings window hands a line back without the blanks around it: a
// text the step left as "New entry from " still reads so when it came back
// as "New entry from", and the comparison must not take the blank for the
// person's edit. The blanks go back only where the text still begins (ends)
// as the step left it, so they never pair with blanks of the person's own
// words.
wxString withBlanksOf(const wxString& now, const wxString& from)
{
    const wxString core = wxString(from).Strip(wxString::both);
    if (now.empty())
        return core.empty() ? from : now;
    if (core.empty() || wxString(now).Strip(wxString::both) != now)
        return now;
    const std::size_t lead = from.length() - wxString(from).Strip(wxString::leading).length();
    const std::size_t trail = from.length() - wxString(from).Strip(wxString::trailing).length();
    wxString out = now;
    if (lead > 0 && now[0] == core[0])
        out = from.substr(0, lead) + out;
    if (trail > 0 && now.Last() == core.Last())
        out += from.substr(from.length() - trail);
    return out;
}

// A letter, a digit or a token: what a person's words are made of.
bool isWordly(const Symbol& symbol, const wxString& text)
{
    return symbol.token || wxIsalnum(text[symbol.start]);
}

// Whether the symbol `i` of `from`, kept as it was, is a neighbour to rely
// on: a blank or a comma alone between changes pairs with any other in the
// person's new words, so it needs a word kept beside it, without a change
// between them.
bool anchors(std::size_t i, const std::vector<Symbol>& f, const wxString& from,
             const std::vector<bool>& changed, const std::vector<bool>& cutBefore)
{
    if (isWordly(f[i], from))
        return true;
    for (std::size_t j = i; j > 0 && !cutBefore[j] && !changed[j - 1]; --j) {
        if (isWordly(f[j - 1], from))
            return true;
    }
    for (std::size_t j = i + 1; j < f.size() && !cutBefore[j] && !changed[j]; ++j) {
        if (isWordly(f[j], from))
            return true;
    }
    return false;
}

} // namespace

NamedTextMerge mergeNamedText(const wxString& now, const wxString& from, const wxString& to)
{
    NamedTextMerge result{now, {}};
    if (from == to)
        return result;
    const wxString base = withBlanksOf(now, from);

    Symbols symbols;
    const std::vector<Symbol> f = symbols.split(from);
    const std::vector<Symbol> t = symbols.split(to);
    const std::vector<Symbol> n = symbols.split(base);
    std::vector<Hunk> step;
    std::vector<Hunk> since;
    const bool stepKnown = compare(f, t, step);
    const bool sinceKnown = compare(f, n, since);

    // Where the person's edits since the step lie in `from`: symbols changed,
    // and places where something was typed in between.
    std::vector<bool> changed(f.size(), false);
    std::vector<bool> cutBefore(f.size() + 1, false);
    for (const Hunk& g : since) {
        for (std::size_t i = g.a0; i < g.a1; ++i)
            changed[i] = true;
        if (g.a0 == g.a1)
            cutBefore[g.a0] = true;
    }

    struct Placed {
        std::size_t at, end;
        const Hunk* change;
    };
    std::vector<Placed> placed;
    std::vector<const Hunk*> notPlaced;
    for (const Hunk& h : step) {
        bool clash = !stepKnown || !sinceKnown;
        // The change needs its own symbols and its neighbours on each side as
        // they were, side by side.
        const std::size_t low = h.a0 > 0 ? h.a0 - 1 : 0;
        const std::size_t high = std::min(h.a1 + 1, f.size());
        std::ptrdiff_t shift = 0;
        for (const Hunk& g : since) {
            if (clash)
                break;
            const bool byStep = (g.a0 < g.a1 || g.b0 < g.b1) && allTokens(f, g.a0, g.a1) &&
                                allTokens(n, g.b0, g.b1);
            const std::ptrdiff_t grown =
                static_cast<std::ptrdiff_t>(g.b1 - g.b0) - static_cast<std::ptrdiff_t>(g.a1 - g.a0);
            if (g.a0 == g.a1) {
                const std::size_t c = g.a0;
                clash = byStep ? (h.a0 < c && c < h.a1) : (h.a0 <= c && c <= h.a1);
                // Words added at the very end of a text, where a name stood
                // last, follow the name: that is where one goes on writing.
                // So do words put before a name that stood first.
                const bool appended =
                    !byStep && h.a0 == h.a1 && c == h.a0 && !f.empty() && (c == f.size() || c == 0);
                if (appended)
                    clash = false;
                // Something another step put at the same place goes first.
                if (c < h.a0 || (c == h.a0 && !(appended && c == f.size())))
                    shift += grown;
                continue;
            }
            clash = byStep ? (g.a0 < h.a1 && g.a1 > h.a0) : (g.a0 < high && g.a1 > low);
            if (g.a1 <= h.a0)
                shift += grown;
            else if (g.a0 < h.a0) // within tokens another step took out
                shift += static_cast<std::ptrdiff_t>(g.b1 - g.b0) -
                         static_cast<std::ptrdiff_t>(h.a0 - g.a0);
        }
        // A neighbour another step took out or renamed is no edit of the
        // person's; one that stands must be a reliable one, unless nothing
        // changed since at all.
        if (!clash && !since.empty()) {
            if (h.a0 > 0 && !changed[h.a0 - 1])
                clash = !anchors(h.a0 - 1, f, from, changed, cutBefore);
            if (!clash && h.a1 < f.size() && !changed[h.a1])
                clash = !anchors(h.a1, f, from, changed, cutBefore);
        }
        if (clash) {
            notPlaced.push_back(&h);
            continue;
        }
        const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(h.a0) + shift);
        placed.push_back(Placed{at, at + (h.a1 - h.a0), &h});
    }

    if (!placed.empty()) {
        const auto offsetOf = [&](std::size_t symbol) {
            return symbol < n.size() ? n[symbol].start : base.length();
        };
        wxString text;
        std::size_t done = 0;
        for (const Placed& p : placed) {
            text += base.substr(offsetOf(done), offsetOf(p.at) - offsetOf(done));
            for (std::size_t i = p.change->b0; i < p.change->b1; ++i)
                text += to.substr(t[i].start, t[i].length);
            done = p.end;
        }
        text += base.substr(offsetOf(done));
        result.text = text;
    }

    for (const Hunk* h : notPlaced) {
        for (std::size_t i = h->b0; i < h->b1; ++i) {
            if (!t[i].token)
                continue;
            const wxString token = to.substr(t[i].start, t[i].length);
            const bool named = result.text.Find(token) != wxNOT_FOUND;
            const bool told = std::find(result.tokensNotBack.begin(), result.tokensNotBack.end(),
                                        token) != result.tokensNotBack.end();
            if (!named && !told)
                result.tokensNotBack.push_back(token);
        }
    }
    return result;
}
