// Every rule that names a form element or one of its options follows it
// through the page's own edits, in orders generated from a fixed seed: the
// mailing lists' rules (kept by the project core, with each undo step), the
// form's show-and-hide rule, the price of each option and the quantity
// field that names the priced element. The editor page runs in the web view
// bound to the real project core; options are renamed at once, emptied and
// left for the page's pause to make a step of, retyped, retyped through the
// option-list sheet, added and removed, the element renamed and removed,
// and steps undone and redone from the application's Edit menu. After every
// edit each rule names what the element or option became, and a rule of a
// list says "Never" once what it names is gone.

#include "EditorPageFixture.h"

#include <algorithm>
#include <random>
#include <sstream>

using namespace editorpage;
using qvguitest::runUntil;

namespace {

// What the person has made of the one element and its options, step by
// step: the model the rules are checked against.
struct Option {
    int id = 0;
    std::string text;
    // The text it had before the person emptied it.
    std::string former;
    std::string price;
    std::string known() const { return text.empty() ? former : text; }
};

struct Truth {
    bool present = true;
    std::string name = "optin";
    std::vector<Option> options;
    // The last text of the options the rules were made for (ids 0 and 1).
    std::string last0 = "Yes please";
    std::string last1 = "No thanks";

    const Option* find(int id) const
    {
        for (const Option& o : options) {
            if (o.id == id)
                return &o;
        }
        return nullptr;
    }
    // The list rule made for the option `id`.
    std::string listRule(int id) const
    {
        const Option* o = find(id);
        return present && o ? name + "=" + o->known() : "Never";
    }
};

class EditorRulesFollowTest : public EditorPageTest {
protected:
    // A fresh project with the ruled element, its prices, a quantity of it,
    // a field shown only for its first option, and two mailing lists ruled
    // by it.
    void designForm()
    {
        PaymentSettings payment = *pm->formSettingsAdapter()->getPaymentSettings();
        payment.is_present = true;
        pm->formSettingsAdapter()->setPaymentSettings(&payment);
        add("checkbox");
        type("name", "optin");
        act("qvt_choose", {"pay-mode", "options"});
        const char* optionTexts[] = {"Yes please", "No thanks", "Maybe"};
        const char* prices[] = {"1.10", "2.20", "3.30"};
        truth = Truth();
        for (int i = 0; i < 3; ++i) {
            type("opt-" + std::to_string(i), optionTexts[i]);
            type("opt-price-" + std::to_string(i), prices[i]);
            truth.options.push_back(Option{i, optionTexts[i], "", prices[i]});
        }
        nextId = 3;
        add("number");
        act("qvt_choose", {"pay-mode", "quantity"});
        act("qvt_choose", {"pay-of", "optin"});
        add("text");
        type("name", "note");
        type("rule", "([optin] is \"Yes please\")");
        act("qvt_press", {"Apply rule"});

        MailChimpSettings lists;
        lists.apiKey = "0123456789abcdef-us6";
        MailChimpList a;
        a.listid = "a";
        a.name = "Customers";
        a.is_present = true;
        a.subscribe = "optin=Yes please";
        a.unsubscribe = "optin=No thanks";
        MailChimpList b = a;
        b.listid = "b";
        b.name = "Everyone who answered";
        b.subscribe = "optin=";
        b.unsubscribe = "Never";
        lists.lists = {a, b};
        pm->formSettingsAdapter()->setMailChimpSettings(&lists);
        history = {truth};
        at = 0;
        ASSERT_NO_FATAL_FAILURE(check("the form as designed"));
    }

    // The edits, each one step of the history.
    void step(const Truth& next)
    {
        history.resize(at + 1);
        history.push_back(next);
        at = history.size() - 1;
        truth = next;
    }

    std::string fresh() { return "Choice " + std::to_string(++made); }

    void selectElement() { select(truth.name); }

    void renameOption(std::size_t i, const std::string& text)
    {
        selectElement();
        type("opt-" + std::to_string(i), text);
        Truth next = truth;
        Option& o = next.options[i];
        o.text = text;
        o.former.clear();
        follow(next, o);
        step(next);
    }

    // Clears the option's text and leaves the field for the page's pause to
    // make a step of it, then clicks away.
    void emptyAndPause(std::size_t i)
    {
        selectElement();
        const std::string key = "opt-" + std::to_string(i);
        ASSERT_EQ("ok", evaluate(wx("(function () { var n = document.querySelector("
                                    "'.qe-props [data-key=\"" +
                                    key +
                                    "\"]'); if (!n) { return 'none'; } n.focus(); n.value = ''; "
                                    "n.dispatchEvent(new Event('input', { bubbles: true })); "
                                    "return 'ok'; }())")));
        ASSERT_TRUE(runUntil([&]() {
            return evaluate(
                       "String(QV.app.view.typing.timer === 0 && !QV.app.view.typing.pending)") ==
                   "true";
        })) << "the pause made no step";
        evaluate("document.activeElement && document.activeElement.blur(), 'ok'");
        Truth next = truth;
        Option& o = next.options[i];
        o.former = o.known();
        o.text.clear();
        step(next);
    }

    void removeOption(std::size_t i)
    {
        selectElement();
        ASSERT_EQ("ok", evaluate(wx("(function () { var rows = document.querySelectorAll("
                                    "'.qe-props .qe-option-row'); var b = rows[" +
                                    std::to_string(i) + "] && rows[" + std::to_string(i) +
                                    "].querySelector('button[aria-label=\"Remove option\"]'); "
                                    "if (!b) { return 'none'; } b.click(); return 'ok'; }())")));
        Truth next = truth;
        next.options.erase(next.options.begin() + static_cast<std::ptrdiff_t>(i));
        step(next);
    }

    void addOption()
    {
        selectElement();
        act("qvt_press", {"Add option"});
        Truth next = truth;
        next.options.push_back(
            Option{nextId++, "Option " + std::to_string(next.options.size() + 1), "", ""});
        step(next);
    }

    // The option-list sheet's Apply with the element's options, one of them
    // retyped.
    void retypeInListSheet(std::size_t i, const std::string& text)
    {
        Json::Value list(Json::arrayValue);
        for (std::size_t k = 0; k < truth.options.size(); ++k)
            list.append(k == i ? text : truth.options[k].text);
        Json::Value document;
        document["list"] = list;
        const std::string id =
            evaluate(wx("QV.app.editor.model.findByName('" + truth.name + "').id"));
        view->aplyOptionsList(wx(Json::FastWriter().write(document)), wx(id));
        Truth next = truth;
        Option& o = next.options[i];
        o.text = text;
        o.former.clear();
        follow(next, o);
        step(next);
    }

    void renameElement(const std::string& name)
    {
        selectElement();
        type("name", name);
        Truth next = truth;
        next.name = name;
        step(next);
    }

    void removeElement()
    {
        selectElement();
        act("qvt_tool", {"delete"});
        Truth next = truth;
        next.present = false;
        step(next);
    }

    void undo()
    {
        view->undo();
        truth = history[--at];
    }

    void redo()
    {
        view->redo();
        truth = history[++at];
    }

    // What the show-and-hide rule names follows the first option's texts.
    static void follow(Truth& next, const Option& o)
    {
        if (o.id == 0)
            next.last0 = o.text;
        if (o.id == 1)
            next.last1 = o.text;
    }

    void check(const std::string& after)
    {
        SCOPED_TRACE(after);
        const auto& lists = pm->formSettingsAdapter()->getMailChimpSettings()->lists;
        ASSERT_EQ(2u, lists.size());
        EXPECT_EQ(truth.listRule(0), utf8(lists[0].subscribe));
        EXPECT_EQ(truth.listRule(1), utf8(lists[0].unsubscribe));
        EXPECT_EQ(truth.present ? truth.name + "=" : "Never", utf8(lists[1].subscribe));
        EXPECT_EQ("Never", utf8(lists[1].unsubscribe));

        const Json::Value form = parseJson(evaluate("JSON.stringify(QV.app.editor.model)"));
        const Json::Value* element = nullptr;
        const Json::Value* note = nullptr;
        const Json::Value* quantity = nullptr;
        for (const Json::Value& el : form["elements"]) {
            if (el["type"].asString() == "checkbox")
                element = &el;
            if (el["name"].asString() == "note")
                note = &el;
            if (el["type"].asString() == "number")
                quantity = &el;
        }
        ASSERT_EQ(truth.present, element != nullptr);
        ASSERT_NE(nullptr, note);
        ASSERT_NE(nullptr, quantity);
        // The show-and-hide rule names the element's name and the first
        // option's last text: once they are gone it can hold no more.
        const Json::Value& condition = (*note)["rule"]["tree"]["element"];
        EXPECT_EQ(truth.name, condition["name"].asString());
        EXPECT_EQ(truth.last0, condition["value"].asString());
        EXPECT_EQ("([" + truth.name + "] is \"" + truth.last0 + "\")",
                  (*note)["rule"]["text"].asString());
        EXPECT_EQ(truth.name, (*quantity)["payment"]["quantityOf"].asString());
        if (!element)
            return;
        EXPECT_EQ(truth.name, (*element)["name"].asString());
        const Json::Value& options = (*element)["options"];
        ASSERT_EQ(truth.options.size(), options.size());
        for (Json::ArrayIndex i = 0; i < options.size(); ++i) {
            SCOPED_TRACE("option " + std::to_string(i));
            const Option& o = truth.options[i];
            EXPECT_EQ(o.text, options[i]["text"].asString());
            EXPECT_EQ(o.text.empty() ? o.former : "", options[i].get("formerText", "").asString());
            // The price stays with the option it was given to.
            EXPECT_EQ(o.price, options[i]["price"].asString());
        }
    }

    Truth truth;
    std::vector<Truth> history;
    std::size_t at = 0;
    int nextId = 0;
    int made = 0;
};

TEST_F(EditorRulesFollowTest, RulesAndPricesFollowTheOptionsAndTheElementThroughEveryEdit)
{
    std::mt19937 random(87);
    const int sequences = 10;
    const int edits = 10;
    for (int sequence = 0; sequence < sequences; ++sequence) {
        SCOPED_TRACE("sequence " + std::to_string(sequence));
        if (sequence > 0) {
            pm->newProject();
            ASSERT_NO_FATAL_FAILURE(waitForEditor());
        }
        ASSERT_NO_FATAL_FAILURE(designForm());
        std::string done;
        for (int edit = 0; edit < edits; ++edit) {
            enum Kind {
                Rename,
                Empty,
                Retype,
                Remove,
                Add,
                Sheet,
                RenameElement,
                RemoveElement,
                Undo,
                Redo
            };
            std::vector<Kind> possible;
            if (truth.present && !truth.options.empty())
                possible.insert(possible.end(), {Rename, Empty, Retype, Remove, Sheet});
            if (truth.present)
                possible.insert(possible.end(), {Add, RenameElement, RemoveElement});
            if (at > 0)
                possible.insert(possible.end(), {Undo, Undo});
            if (at + 1 < history.size())
                possible.insert(possible.end(), {Redo, Redo});
            ASSERT_FALSE(possible.empty());
            const Kind kind = possible[random() % possible.size()];
            const std::size_t i = truth.options.empty() ? 0 : random() % truth.options.size();
            // Edits that name the first two options more often than others.
            const std::size_t ruled = std::min<std::size_t>(random() % 3, truth.options.size() - 1);
            const std::size_t which = truth.options.empty() ? 0 : (random() % 2 ? ruled : i);
            std::ostringstream said;
            switch (kind) {
            case Rename:
                said << "rename option " << which;
                renameOption(which, fresh());
                break;
            case Empty:
                // A blank option cannot be emptied again: it is retyped.
                if (truth.options[which].text.empty()) {
                    said << "retype option " << which;
                    renameOption(which, fresh());
                    break;
                }
                said << "empty option " << which << " and pause";
                emptyAndPause(which);
                break;
            case Retype: {
                // A blank option first, when there is one: the person comes
                // back to it.
                std::size_t blank = which;
                for (std::size_t k = 0; k < truth.options.size(); ++k) {
                    if (truth.options[k].text.empty())
                        blank = k;
                }
                said << "retype option " << blank;
                renameOption(blank, fresh());
                break;
            }
            case Remove:
                said << "remove option " << which;
                removeOption(which);
                break;
            case Add:
                said << "add an option";
                addOption();
                break;
            case Sheet:
                said << "retype option " << which << " in the option-list sheet";
                retypeInListSheet(which, fresh());
                break;
            case RenameElement:
                said << "rename the element";
                renameElement("optin" + std::to_string(++made));
                break;
            case RemoveElement:
                said << "remove the element";
                removeElement();
                break;
            case Undo:
                said << "undo";
                undo();
                break;
            case Redo:
                said << "redo";
                redo();
                break;
            }
            done += (done.empty() ? "" : ", ") + said.str();
            ASSERT_NO_FATAL_FAILURE(check(done));
            if (HasFailure())
                return;
        }
    }
}

} // namespace
