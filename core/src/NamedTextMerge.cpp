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

// What became of a symbol of `from` in `now`.
enum class Fate {
    Kept,
    GoneByStep,   // another step took the token out
    StandsByStep, // another step renamed it: a token stands there still
    ByPerson,
};

// What went in between two symbols of `from` (at a place of `from`).
enum class Put { Nothing, ByStep, ByPerson };

// The person's edits and other steps' changes since the step, as they fall
// on `from`.
struct Since {
    std::vector<Fate> fate;
    std::vector<Put> put; // one more than `from` has symbols

    // Whether the symbol `i` of `from`, which the change's place is beside,
    // is a neighbour to rely on. A letter, a digit or a token is; a blank or
    // a comma is when a letter, a digit or a token still stands beside it
    // without the person's edit between, or the text's end away from the
    // place does: otherwise it would pair with a blank of the person's new
    // words. What other steps took out is stepped over.
    bool anchors(std::size_t i, int away, const std::vector<Symbol>& f, const wxString& from) const
    {
        if (fate[i] == Fate::ByPerson)
            return false;
        if (fate[i] == Fate::StandsByStep || (fate[i] == Fate::Kept && isWordly(f[i], from)))
            return true;
        return reaches(i, away, true, f, from) || reaches(i, -away, false, f, from);
    }

private:
    bool reaches(std::size_t i, int direction, bool endCounts, const std::vector<Symbol>& f,
                 const wxString& from) const
    {
        for (std::size_t j = i;;) {
            const Put between = put[direction < 0 ? j : j + 1];
            if (between == Put::ByPerson)
                return false;
            if (between == Put::ByStep)
                return true;
            if ((direction < 0 && j == 0) || (direction > 0 && j + 1 == f.size()))
                return endCounts;
            j = direction < 0 ? j - 1 : j + 1;
            switch (fate[j]) {
            case Fate::Kept:
                if (isWordly(f[j], from))
                    return true;
                break;
            case Fate::GoneByStep:
                break;
            case Fate::StandsByStep:
                return true;
            case Fate::ByPerson:
                return false;
            }
        }
    }
};

// Whether a change since the step is another step's: tokens out, in or for
// others, and nothing else.
bool byStep(const Hunk& g, const std::vector<Symbol>& f, const std::vector<Symbol>& n)
{
    return (g.a0 < g.a1 || g.b0 < g.b1) && allTokens(f, g.a0, g.a1) && allTokens(n, g.b0, g.b1);
}

// The ids of the tokens among `in`'s symbols [b0, b1) that `out`'s symbols
// [a0, a1) do not hold as many times: what a change brings in.
std::vector<int> tokensIn(const std::vector<Symbol>& in, std::size_t b0, std::size_t b1,
                          const std::vector<Symbol>& out, std::size_t a0, std::size_t a1)
{
    std::vector<int> brought;
    for (std::size_t i = b0; i < b1; ++i) {
        if (in[i].token)
            brought.push_back(in[i].id);
    }
    for (std::size_t i = a0; i < a1; ++i) {
        const auto found = std::find(brought.begin(), brought.end(), out[i].id);
        if (out[i].token && found != brought.end())
            brought.erase(found);
    }
    return brought;
}

// A rename of tokens standing side by side is as many changes of one token
// each: the person may have typed between them since.
std::vector<Hunk> oneTokenEach(const std::vector<Hunk>& hunks, const std::vector<Symbol>& f,
                               const std::vector<Symbol>& t)
{
    std::vector<Hunk> out;
    for (const Hunk& h : hunks) {
        const std::size_t length = h.a1 - h.a0;
        if (length > 1 && length == h.b1 - h.b0 && allTokens(f, h.a0, h.a1) &&
            allTokens(t, h.b0, h.b1)) {
            for (std::size_t i = 0; i < length; ++i)
                out.push_back(Hunk{h.a0 + i, h.a0 + i + 1, h.b0 + i, h.b0 + i + 1});
        } else {
            out.push_back(h);
        }
    }
    return out;
}

std::size_t countOf(const std::vector<Symbol>& symbols, std::size_t from, std::size_t to, int id)
{
    return static_cast<std::size_t>(
        std::count_if(symbols.begin() + static_cast<std::ptrdiff_t>(from),
                      symbols.begin() + static_cast<std::ptrdiff_t>(to),
                      [id](const Symbol& s) { return s.id == id; }));
}

std::size_t countOf(const std::vector<Symbol>& symbols, int id)
{
    return countOf(symbols, 0, symbols.size(), id);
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
    std::vector<Hunk> compared;
    std::vector<Hunk> since;
    const bool stepKnown = compare(f, t, compared);
    const bool sinceKnown = compare(f, n, since);
    const std::vector<Hunk> step = oneTokenEach(compared, f, t);

    Since around{std::vector<Fate>(f.size(), Fate::Kept),
                 std::vector<Put>(f.size() + 1, Put::Nothing)};
    for (const Hunk& g : since) {
        const bool other = byStep(g, f, n);
        if (g.a0 == g.a1)
            around.put[g.a0] = other ? Put::ByStep : Put::ByPerson;
        for (std::size_t i = g.a0; i < g.a1; ++i)
            around.fate[i] = !other         ? Fate::ByPerson
                             : g.b0 == g.b1 ? Fate::GoneByStep
                                            : Fate::StandsByStep;
    }

    // The tokens the person put in since, change by change: one the person
    // typed at or next to a place the step gives it back to stands for it.
    std::vector<std::vector<int>> typed;
    for (const Hunk& g : since)
        typed.push_back(tokensIn(n, g.b0, g.b1, f, g.a0, g.a1));
    // The reach of a change's place: the blanks, commas and names still
    // around it, up to the words or the person's edits on each side.
    const auto inReach = [&](std::size_t i) {
        return around.fate[i] == Fate::Kept && (f[i].token || !wxIsalnum(from[f[i].start]));
    };
    const auto reach = [&](const Hunk& h) {
        std::size_t low = h.a0;
        while (low > 0 && inReach(low - 1))
            --low;
        std::size_t high = h.a1;
        while (high < f.size() && inReach(high))
            ++high;
        return std::pair{low, high};
    };
    const auto touches = [](const Hunk& g, std::size_t low, std::size_t high) {
        return g.a0 == g.a1 ? low <= g.a0 && g.a0 <= high : g.a0 <= high && g.a1 >= low;
    };
    std::vector<std::vector<int>> given;
    for (const Hunk& h : step)
        given.push_back(tokensIn(t, h.b0, h.b1, f, h.a0, h.a1));
    std::vector<std::vector<int>> absorbed(step.size());
    std::map<int, std::size_t> absorbedOf;
    // The very place first, then beside it, so that each typed token stands
    // for the place nearest to it.
    for (const bool atPlace : {true, false}) {
        for (std::size_t s = 0; s < step.size(); ++s) {
            const Hunk& h = step[s];
            const auto [low, high] = atPlace ? std::pair{h.a0, h.a1} : reach(h);
            for (std::size_t k = 0; k < since.size(); ++k) {
                if (!touches(since[k], low, high))
                    continue;
                for (auto token = given[s].begin(); token != given[s].end();) {
                    const auto found = std::find(typed[k].begin(), typed[k].end(), *token);
                    if (found == typed[k].end()) {
                        ++token;
                        continue;
                    }
                    typed[k].erase(found);
                    absorbed[s].push_back(*token);
                    ++absorbedOf[*token];
                    token = given[s].erase(token);
                }
            }
        }
    }

    // A change of tokens the text no longer holds (the person took out the
    // name a rename would rename back, or another step did) gives nothing
    // back.
    std::map<int, std::size_t> takenOutOf;
    for (std::size_t s = 0; s < step.size(); ++s) {
        const Hunk& h = step[s];
        bool takenOut = false;
        for (const Hunk& g : since) {
            if (g.a0 >= h.a1 || g.a1 <= h.a0)
                continue;
            for (std::size_t i = std::max(g.a0, h.a0); i < std::min(g.a1, h.a1); ++i) {
                if (f[i].token && countOf(n, g.b0, g.b1, f[i].id) < countOf(f, g.a0, g.a1, f[i].id))
                    takenOut = true;
            }
        }
        if (takenOut) {
            for (const int id : given[s])
                ++takenOutOf[id];
        }
    }

    struct Placed {
        std::size_t at, end;
        std::size_t change;
    };
    std::vector<Placed> placed;
    for (std::size_t s = 0; s < step.size(); ++s) {
        const Hunk& h = step[s];
        const bool insertion = h.a0 == h.a1;
        // All it would put in the person typed already.
        if (insertion && !absorbed[s].empty() && given[s].empty() && allTokens(t, h.b0, h.b1))
            continue;
        bool clash = !stepKnown || !sinceKnown;
        // An insertion needs its neighbours on each side as they were; a
        // change of the text's own symbols needs those.
        const std::size_t low = h.a0 > 0 ? h.a0 - 1 : 0;
        const std::size_t high = std::min(h.a1 + 1, f.size());
        std::ptrdiff_t shift = 0;
        for (const Hunk& g : since) {
            if (clash)
                break;
            const bool other = byStep(g, f, n);
            const std::ptrdiff_t grown =
                static_cast<std::ptrdiff_t>(g.b1 - g.b0) - static_cast<std::ptrdiff_t>(g.a1 - g.a0);
            if (g.a0 == g.a1) {
                const std::size_t c = g.a0;
                clash = insertion ? (!other && c == h.a0) : (h.a0 < c && c < h.a1);
                // Words added at the very end of a text, where a name stood
                // last, follow the name: that is where one goes on writing.
                // So do words put before a name that stood first.
                const bool appended =
                    !other && insertion && c == h.a0 && !f.empty() && (c == f.size() || c == 0);
                if (appended)
                    clash = false;
                // Something another step put at the same place goes first.
                if (c < h.a0 || (c == h.a0 && !(appended && c == f.size())))
                    shift += grown;
                continue;
            }
            // Tokens another step took out or renamed around an insertion
            // leave its place: it goes after what stands there now.
            clash =
                insertion ? (!other && g.a0 < high && g.a1 > low) : (g.a0 < h.a1 && g.a1 > h.a0);
            if (g.a1 <= h.a0)
                shift += grown;
            else if (g.a0 < h.a0) // within tokens another step took out
                shift += static_cast<std::ptrdiff_t>(g.b1 - g.b0) -
                         static_cast<std::ptrdiff_t>(h.a0 - g.a0);
        }
        // An insertion's neighbours must be ones to rely on, unless nothing
        // changed since at all.
        if (!clash && insertion && !since.empty()) {
            if (h.a0 > 0)
                clash = !around.anchors(h.a0 - 1, -1, f, from);
            if (!clash && h.a1 < f.size())
                clash = !around.anchors(h.a1, 1, f, from);
        }
        if (!clash) {
            const auto at = static_cast<std::size_t>(static_cast<std::ptrdiff_t>(h.a0) + shift);
            placed.push_back(Placed{at, at + (h.a1 - h.a0), s});
        }
    }

    if (!placed.empty()) {
        const auto offsetOf = [&](std::size_t symbol) {
            return symbol < n.size() ? n[symbol].start : base.length();
        };
        wxString text;
        std::size_t done = 0;
        for (const Placed& p : placed) {
            text += base.substr(offsetOf(done), offsetOf(p.at) - offsetOf(done));
            const Hunk& h = step[p.change];
            std::vector<int> already = absorbed[p.change];
            for (std::size_t i = h.b0; i < h.b1; ++i) {
                const auto found = std::find(already.begin(), already.end(), t[i].id);
                if (t[i].token && found != already.end())
                    already.erase(found);
                else
                    text += to.substr(t[i].start, t[i].length);
            }
            done = p.end;
        }
        text += base.substr(offsetOf(done));
        result.text = text;
    }

    // Counted, not looked for: a text that names the token elsewhere may
    // still have lost one of its places.
    const std::vector<Symbol> merged = symbols.split(result.text);
    for (const Symbol& symbol : t) {
        if (!symbol.token)
            continue;
        const std::size_t before = countOf(f, symbol.id);
        const std::size_t after = countOf(t, symbol.id);
        const wxString token = to.substr(symbol.start, symbol.length);
        const bool told = std::any_of(result.tokensNotBack.begin(), result.tokensNotBack.end(),
                                      [&](const TokenNotBack& r) { return r.token == token; });
        if (after <= before || told)
            continue;
        const std::size_t cancelled = absorbedOf[symbol.id] + takenOutOf[symbol.id];
        const std::size_t gained = after + countOf(n, symbol.id) - before;
        const std::size_t wanted = gained > cancelled ? gained - cancelled : 0;
        const std::size_t held = countOf(merged, symbol.id);
        if (held < wanted)
            result.tokensNotBack.push_back(TokenNotBack{token, wanted, held});
    }
    return result;
}

std::size_t tokenCount(const wxString& text, const wxString& token)
{
    if (token.empty())
        return 0;
    std::size_t count = 0;
    for (std::size_t at = text.find(token); at != wxString::npos;
         at = text.find(token, at + token.length()))
        ++count;
    return count;
}
