#pragma once
// The large form that the window tests of typing and the editor benchmark
// type into, made in the editor page; what the saved project holds of it;
// and the undo entries the page hands the application meanwhile.

#include "Desktop.h"
#include "TestSupport.h"

#include <string>

namespace appguitest {

// A form as a person's grows: the palette's kinds in turn, each with a
// label and a help text, a rule on every other data field after the first,
// made in the page, of `size` elements, in place of the form there. Its
// elements are e1, e2, ...: e2 is a multi-line text, e4 a number field.
inline std::string largeForm(int size)
{
    return std::string(R"(
(function (size) {
  var QV = window.QV;
  var kinds = ['text', 'textarea', 'email', 'number', 'tel', 'url', 'password', 'date',
    'dropdown', 'radiogroup', 'checkbox', 'listbox', 'fileupload', 'statictext', 'image'];
  var model = new QV.form.FormModel();
  var first = '';
  var data = 0;
  for (var i = 0; i < size; i += 1) {
    var el = model.add(kinds[i % kinds.length], '');
    model.update(el.id, { label: 'Question ' + (i + 1), help: 'What question ' + (i + 1) +
      ' asks for' });
    if (QV.elements.isDataType(el.type)) {
      data += 1;
      if (!first) {
        first = el.name;
      } else if (data % 2 === 0) {
        var text = '([' + first + '] is "yes")';
        model.update(el.id, { rule: { text: text, tree: QV.rules.parseRule(text) } });
      }
    }
  }
  // In place of the empty form, as one step: the project has changes.
  QV.app.editor.model.load(model.toJSON());
  QV.app.editor.commit();
  return String(QV.app.editor.model.elements.length);
})
)") + "(" + std::to_string(size) +
           ")";
}

// The form of the saved project, as its container holds it.
inline std::string savedForm(const std::string& project)
{
    std::string form;
    qvtest::runProgram("unzip", {"-p", project, "container.data"}, "", form);
    return form;
}

// The second field's label as the saved form's markup shows it.
inline std::string savedLabel(const std::string& form)
{
    const std::string start = "<label class=\"qv-label\" for=\"qvf-textarea1\">";
    const size_t at = form.find(start);
    if (at == std::string::npos)
        return "no label of the second field";
    const size_t from = at + start.size();
    return form.substr(from, form.find('<', from) - from);
}

// The editor states the page hands the application, one per undo entry,
// counted from the system log for the life of the object.
class UndoEntries {
public:
    UndoEntries()
    {
        m_previous = qvdesktop::setSystemLogSink([this](const wxString& line) {
            if (line.StartsWith("pushUndo:"))
                ++count;
            if (m_previous)
                m_previous(line);
        });
    }
    ~UndoEntries() { qvdesktop::setSystemLogSink(m_previous); }
    UndoEntries(const UndoEntries&) = delete;
    UndoEntries& operator=(const UndoEntries&) = delete;

    int count = 0;

private:
    qvdesktop::LogSink m_previous;
};

} // namespace appguitest
