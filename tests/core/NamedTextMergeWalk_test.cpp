// The rule the merge of named texts keeps, tried on random walks of a short
// text: fields removed, renamed and brought back (undone, or a cut pasted
// back out of order), with the person's typing between: a field's token
// typed anywhere or right where it stood, a blank beside a token deleted, a
// word beside it rewritten, the line handed back without its outer blanks.
//
// At every return of a step, for each token it gives back: the text holds it
// as many times as before the step, plus the person's additions, minus the
// person's removals, or the token is reported. Never more; reported only
// when fewer; a token the person typed at its place stands for it; and when
// nothing was typed since the step, everything comes back unreported.

#include "NamedTextMerge.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <map>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// A symbol of the walked text, or the place a removed token stood (a hole,
// with no text), kept so that the person can type the token back there.
struct WalkPiece {
    std::string text;
    int hole = -1;  // the removal that left it
    int place = -1; // which of its holes
};

struct WalkStep {
    int id;
    bool rename;
    std::string token;   // the token the step took out or renamed
    std::string renamed; // its new token
    std::string before, after;
    int typedSince = 0;   // the person's edits since, other than the below
    int typedAtPlace = 0; // the token typed right where it stood
    std::set<int> placesTyped;
    std::map<std::string, int> tokensTyped;
};

std::string walkToken(const std::string& name)
{
    return "[" + name + "]";
}

std::size_t walkCount(const std::string& text, const std::string& token)
{
    return tokenCount(wxString::FromUTF8(text), wxString::FromUTF8(token));
}

std::string walkWithout(std::string text, const std::vector<std::string>& tokens)
{
    for (const std::string& token : tokens) {
        if (token.empty())
            continue;
        for (std::size_t at = text.find(token); at != std::string::npos; at = text.find(token))
            text.erase(at, token.size());
    }
    // The settings window hands a line back without the blanks around it,
    // and the merge puts them back where the text still begins and ends so.
    const std::size_t first = text.find_first_not_of(" \n");
    if (first == std::string::npos)
        return "";
    return text.substr(first, text.find_last_not_of(" \n") - first + 1);
}

// The text a merge gave, as pieces again: tokens, words, single characters.
std::vector<WalkPiece> walkPieces(const std::string& text)
{
    std::vector<WalkPiece> out;
    for (std::size_t i = 0; i < text.size();) {
        std::size_t end = i + 1;
        if (text[i] == '[') {
            const std::size_t close = text.find_first_of("[]\n", i + 1);
            if (close != std::string::npos && text[close] == ']' && close > i + 1)
                end = close + 1;
        } else if (std::isalnum(static_cast<unsigned char>(text[i]))) {
            while (end < text.size() && std::isalnum(static_cast<unsigned char>(text[end])))
                ++end;
        }
        out.push_back(WalkPiece{text.substr(i, end - i)});
        i = end;
    }
    return out;
}

class MergeWalk {
public:
    explicit MergeWalk(std::mt19937& random) : m_random(random)
    {
        const std::vector<std::string> first = {"Hi", "Dear", "x", "to", "42", "ok", "from"};
        const std::vector<std::string> between = {" ", " ", " ", ",", "/", ":", "\n", "-"};
        for (std::size_t i = 0, length = 2 + pick(10); i < length; ++i) {
            const std::size_t kind = pick(3);
            if (kind == 0)
                m_pieces.push_back({walkToken(m_names[pick(m_names.size())])});
            else
                m_pieces.push_back(
                    {kind == 1 ? first[pick(first.size())] : between[pick(between.size())]});
        }
    }

    // One walk's steps; false once a check failed.
    bool run(int moves)
    {
        m_log = "  start \"" + escaped(text()) + "\"\n";
        for (int move = 0; move < moves && !m_failed; ++move) {
            const std::size_t what = pick(10);
            if (what < 2)
                remove();
            else if (what < 3)
                rename();
            else if (what < 6)
                type();
            else if (what < 8)
                undo();
            else
                pasteBack();
            m_log += "    -> \"" + escaped(text()) + "\"\n";
        }
        while (!m_steps.empty() && !m_failed)
            undo();
        return !m_failed;
    }

    std::string failure() const { return m_failure; }

private:
    std::size_t pick(std::size_t count) { return m_random() % count; }

    std::string text() const
    {
        std::string out;
        for (const WalkPiece& piece : m_pieces)
            out += piece.text;
        return out;
    }

    void remove()
    {
        if (m_names.empty())
            return;
        const std::size_t which = pick(m_names.size());
        WalkStep step{m_nextId++, false, walkToken(m_names[which]), "", text(), "", 0, 0, {}, {}};
        for (WalkPiece& piece : m_pieces) {
            if (piece.text == step.token)
                piece = WalkPiece{"", step.id, m_nextPlace++};
        }
        step.after = text();
        m_away.push_back(m_names[which]);
        m_names.erase(m_names.begin() + static_cast<std::ptrdiff_t>(which));
        m_steps.push_back(step);
        m_log += "  step " + std::to_string(step.id) + ": remove " + step.token + "\n";
    }

    void rename()
    {
        if (m_names.empty())
            return;
        std::string& name = m_names[pick(m_names.size())];
        const std::string renamed = "r" + std::to_string(m_nextId);
        WalkStep step{m_nextId++, true, walkToken(name), walkToken(renamed), text(), "", 0, 0,
                      {},         {}};
        renameInText(step.token, step.renamed);
        step.after = text();
        name = renamed;
        m_steps.push_back(step);
        m_log += "  step " + std::to_string(step.id) + ": rename " + step.token + "\n";
    }

    void renameInText(const std::string& from, const std::string& to)
    {
        for (WalkPiece& piece : m_pieces) {
            if (piece.text == from)
                piece.text = to;
        }
    }

    // Indices of the pieces beside a token or a hole.
    std::vector<std::size_t> besideTokens(const std::string& which) const
    {
        std::vector<std::size_t> out;
        for (std::size_t i = 0; i < m_pieces.size(); ++i) {
            const bool fits = which == "blank"
                                  ? m_pieces[i].text == " "
                                  : std::isalnum(static_cast<unsigned char>(
                                        m_pieces[i].text.empty() ? ' ' : m_pieces[i].text[0]));
            const auto named = [&](std::size_t j) {
                return m_pieces[j].hole >= 0 || m_pieces[j].text.starts_with("[");
            };
            if (fits && ((i > 0 && named(i - 1)) || (i + 1 < m_pieces.size() && named(i + 1))))
                out.push_back(i);
        }
        return out;
    }

    void type()
    {
        const std::size_t what = pick(7);
        m_log += "  typing " + std::to_string(what) + "\n";
        std::string typedToken;
        WalkStep* atPlace = nullptr;
        if (what == 0) { // a field's token, anywhere
            std::vector<std::string> names = m_names;
            names.insert(names.end(), m_away.begin(), m_away.end());
            typedToken = walkToken(names[pick(names.size())]);
            m_pieces.insert(m_pieces.begin() +
                                static_cast<std::ptrdiff_t>(pick(m_pieces.size() + 1)),
                            {typedToken});
        } else if (what == 1) { // a removed field's token right where it stood
            std::vector<std::size_t> holes;
            for (std::size_t i = 0; i < m_pieces.size(); ++i) {
                if (m_pieces[i].hole >= 0)
                    holes.push_back(i);
            }
            if (holes.empty())
                return;
            const std::size_t at = holes[pick(holes.size())];
            for (WalkStep& step : m_steps) {
                if (step.id == m_pieces[at].hole)
                    atPlace = &step;
            }
            if (atPlace == nullptr)
                return;
            typedToken = atPlace->token;
            atPlace->placesTyped.insert(m_pieces[at].place);
            m_pieces.insert(m_pieces.begin() + static_cast<std::ptrdiff_t>(at + 1), {typedToken});
        } else if (what == 2 || what == 3) { // the blank beside a token, or the word
            const std::vector<std::size_t> beside = besideTokens(what == 2 ? "blank" : "word");
            if (beside.empty())
                return;
            const std::size_t at = beside[pick(beside.size())];
            if (what == 2)
                m_pieces.erase(m_pieces.begin() + static_cast<std::ptrdiff_t>(at));
            else
                m_pieces[at].text = std::vector<std::string>{"Hello", "y", "Thanks"}[pick(3)];
        } else if (what == 4) { // a word or a blank anywhere
            m_pieces.insert(m_pieces.begin() +
                                static_cast<std::ptrdiff_t>(pick(m_pieces.size() + 1)),
                            {std::vector<std::string>{" ", "more", ",", "z"}[pick(4)]});
        } else if (what == 5) { // a symbol deleted
            std::vector<std::size_t> symbols;
            for (std::size_t i = 0; i < m_pieces.size(); ++i) {
                if (m_pieces[i].hole < 0)
                    symbols.push_back(i);
            }
            if (symbols.empty())
                return;
            const std::size_t at = symbols[pick(symbols.size())];
            m_pieces.erase(m_pieces.begin() + static_cast<std::ptrdiff_t>(at));
        } else { // the settings window hands the line back without its outer blanks
            while (!m_pieces.empty() && m_pieces.front().text == " ")
                m_pieces.erase(m_pieces.begin());
            while (!m_pieces.empty() && m_pieces.back().text == " ")
                m_pieces.pop_back();
        }
        for (WalkStep& step : m_steps) {
            if (&step == atPlace)
                ++step.typedAtPlace;
            else
                ++step.typedSince;
            if (!typedToken.empty())
                ++step.tokensTyped[typedToken];
        }
    }

    void undo()
    {
        if (m_steps.empty())
            return;
        bringBack(m_steps.size() - 1);
    }

    // A cut pasted back, after whatever came since.
    void pasteBack()
    {
        std::vector<std::size_t> removals;
        for (std::size_t i = 0; i < m_steps.size(); ++i) {
            if (!m_steps[i].rename)
                removals.push_back(i);
        }
        if (!removals.empty())
            bringBack(removals[pick(removals.size())]);
    }

    void bringBack(std::size_t index)
    {
        const WalkStep step = m_steps[index];
        m_log += "  step " + std::to_string(step.id) + " back\n";
        m_steps.erase(m_steps.begin() + static_cast<std::ptrdiff_t>(index));
        const std::string now = text();
        const NamedTextMerge merged =
            mergeNamedText(wxString::FromUTF8(now), wxString::FromUTF8(step.after),
                           wxString::FromUTF8(step.before));
        m_pieces = walkPieces(merged.text.utf8_string());
        const std::string name = step.token.substr(1, step.token.size() - 2);
        // An undone rename: the page renames the field back in the texts, as
        // it does, and what is missing is told only then. The person's
        // tokens of the field under its new name are its tokens too.
        if (step.rename)
            renameInText(step.renamed, step.token);
        const std::string result = text();
        std::vector<TokenNotBack> told;
        for (const TokenNotBack& t : merged.tokensNotBack) {
            if (walkCount(result, t.token.utf8_string()) < t.wanted)
                told.push_back(t);
        }
        check(step, now, told, result, merged.text.utf8_string());

        if (step.rename) {
            std::replace(m_names.begin(), m_names.end(),
                         step.renamed.substr(1, step.renamed.size() - 2), name);
        } else {
            m_away.erase(std::find(m_away.begin(), m_away.end(), name));
            m_names.push_back(name);
        }
    }

    void check(const WalkStep& step, const std::string& now,
               const std::vector<TokenNotBack>& toldOf, const std::string& result,
               const std::string& merged)
    {
        std::ostringstream problems;
        const std::string& token = step.token;
        std::size_t upTo =
            walkCount(step.before, token) + walkCount(now, token) - walkCount(step.after, token);
        int typed = step.tokensTyped.count(token) ? step.tokensTyped.at(token) : 0;
        if (step.rename) {
            upTo = upTo + walkCount(now, step.renamed) - walkCount(step.after, step.renamed);
            typed += step.tokensTyped.count(step.renamed) ? step.tokensTyped.at(step.renamed) : 0;
        }
        const std::size_t held = walkCount(result, token);
        const auto told = std::count_if(toldOf.begin(), toldOf.end(),
                                        [&](const TokenNotBack& t) { return t.token == token; });
        if (held > upTo)
            problems << "holds " << token << " " << held << " times, more than " << upTo << "; ";
        if (told > 0 && held >= upTo)
            problems << "told of " << token << " with nothing missing; ";
        if (told == 0 && held + static_cast<std::size_t>(typed) < upTo)
            problems << "holds " << token << " " << held << " times of " << upTo
                     << " and nothing is told; ";
        // Typed at its place, the token stands for that place; typed there
        // twice, once.
        if (step.typedSince == 0 &&
            (told > 0 || held + static_cast<std::size_t>(step.typedAtPlace) < upTo ||
             held + step.placesTyped.size() > upTo))
            problems << "nothing typed but at its place, yet " << held << " of " << upTo << ", "
                     << (told > 0 ? "told" : "untold") << "; ";
        if (told > 1 || toldOf.size() > static_cast<std::size_t>(told))
            problems << "told of tokens the step does not give back, or twice; ";
        const std::vector<std::string> stepTokens = {token, step.renamed};
        if (walkWithout(result, stepTokens) != walkWithout(now, stepTokens))
            problems << "the person's words changed; ";
        if (problems.str().empty())
            return;
        std::ostringstream failure;
        failure << problems.str() << "\n  MergeCase{\"...\", \"" << escaped(now) << "\", \""
                << escaped(step.after) << "\", \"" << escaped(step.before) << "\", \""
                << escaped(merged) << "\", {";
        for (const TokenNotBack& t : toldOf)
            failure << "\"" << t.token.utf8_string() << "\"";
        failure << "}}\n  the walk:\n" << m_log;
        m_failure = failure.str();
        m_failed = true;
    }

    static std::string escaped(const std::string& text)
    {
        std::string out;
        for (const char c : text)
            out += c == '\n' ? std::string("\\n") : std::string(1, c);
        return out;
    }

    std::mt19937& m_random;
    std::vector<WalkPiece> m_pieces;
    std::vector<std::string> m_names = {"a", "b", "c", "dd"};
    std::vector<std::string> m_away;
    std::vector<WalkStep> m_steps;
    int m_nextId = 1;
    int m_nextPlace = 0;
    std::string m_log;
    bool m_failed = false;
    std::string m_failure;
};

TEST(NamedTextMergeWalk, EveryTokenComesBackAsOftenAsItStoodOrIsTold)
{
    std::mt19937 random(8120261217u);
    int failures = 0;
    for (int walk = 0; walk < 3000 && failures < 10; ++walk) {
        MergeWalk w(random);
        if (!w.run(12)) {
            ++failures;
            ADD_FAILURE() << "walk " << walk << ": " << w.failure();
        }
    }
}

} // namespace
