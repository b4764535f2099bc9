// What the person is told of the form's settings that this installation
// could not carry over: secrets it cannot read, a key an older version's
// file lost, a file of a newer build, and a settings store that did not open.

#include "ProductNames.h"
#include "ProjectManager.h"

#include <wx/intl.h>
#include <wx/log.h>

namespace {

const wxString kBullet = wxString::FromUTF8("\n\xE2\x80\xA2 ");

// Where each secret is entered, in the words of the settings window.
struct SecretRow {
    FormSecret secret;
    const char* name;
};

const SecretRow kSecretRows[] = {
    {FormSecret::MailChimpKey, "Mailing Lists: MailChimp API key"},
    {FormSecret::PayPalBusiness, "Payment, PayPal: account email address"},
    {FormSecret::PayPalToken, "Payment, PayPal: identity token"},
    {FormSecret::AuthorizeNetLogin, "Payment, Authorize.Net: API login ID"},
    {FormSecret::AuthorizeNetKey, "Payment, Authorize.Net: transaction key"},
    {FormSecret::TwoCheckoutVendor, "Payment, 2Checkout: vendor account number"},
    {FormSecret::TwoCheckoutSecret, "Payment, 2Checkout: secret key"},
};

wxString secretName(FormSecret secret)
{
    for (const SecretRow& row : kSecretRows) {
        if (row.secret == secret)
            return wxGetTranslation(row.name);
    }
    return wxString();
}

} // namespace

wxString ProjectManager::openNotice(const SettingsReadNotes& notes, const wxString& fileName)
{
    const wxString product = applicationName();
    wxString notice;
    auto paragraph = [&notice](const wxString& text) {
        if (!notice.empty())
            notice += "\n\n";
        notice += text;
    };

    if (!notes.unreadable.empty()) {
        wxString names;
        for (FormSecret secret : notes.unreadable)
            names += kBullet + secretName(secret);
        if (notes.noKey) {
            // The values may well be this installation's own: what is true
            // is that nothing can be read or stored until the store opens.
            paragraph(wxString::Format(_("These values of \"%s\" cannot be read now:%s"), fileName,
                                       names));
            paragraph(wxString::Format(
                _("They are stored encrypted, and %s cannot read them now: its settings store "
                  "did not open, so the key that unlocks them is not available. Until the store "
                  "opens, no new password or key can be stored either: a save with one entered "
                  "is refused."),
                product));
            paragraph(_("The project keeps them as they are: saved meanwhile, it keeps them "
                        "unchanged, and opened once the store opens (or where it was saved), it "
                        "works as before. Until then, an exported or published form cannot use "
                        "the payment options or mailing lists that need them."));
        } else {
            paragraph(wxString::Format(
                _("These values of \"%s\" must be entered again on this computer:%s"), fileName,
                names));
            paragraph(wxString::Format(_("They are stored encrypted with the key of the %s "
                                         "installation that saved the project, which is not the "
                                         "key of this one, so they cannot be read here."),
                                       product));
            paragraph(_("The project keeps them as they are until you enter new ones: the "
                        "settings window shows them as kept, and you may enter some (one "
                        "gateway's, say) and leave the others as they are. Opened where it was "
                        "saved, it works as before. Until then, an exported or published form "
                        "cannot use the payment options or mailing lists that need them."));
        }
    }

    if (notes.mailChimpKeyCleared) {
        wxString text = _("The MailChimp API key of this project was saved by an older version in "
                          "a form this version cannot use, so it is no longer in the project. "
                          "Enter it again under Mailing Lists and press Go.");
        if (!notes.listsTurnedOff.empty()) {
            wxString lists;
            for (const wxString& list : notes.listsTurnedOff)
                lists += kBullet + list;
            text += "\n\n" + wxString::Format(_("These mailing lists were turned off with it; tick "
                                                "them again once the key is in:%s"),
                                              lists);
        }
        paragraph(text);
    }

    if (notes.newerBuild > 0)
        paragraph(wxString::Format(
            _("\"%s\" was saved by a newer build of %s (%d) than this one (%s). Parts of the form "
              "or settings that only the newer build knows may not show or work here, and a save "
              "here may not keep them. Open it with the newer build to keep everything."),
            fileName, product, notes.newerBuild, m_gui->getBuildVersion()));
    return notice;
}

bool ProjectManager::settingsStoreOpen() const
{
    return m_settings.isOpen();
}

wxString ProjectManager::settingsStoreNotice(bool& locked) const
{
    locked = m_settings.wasLocked();
    const wxString product = wxGetTranslation(QVProduct::Name);
    const wxString meaning = wxString::Format(
        _("%s's settings store could not be opened. Until it opens, the passwords and keys of "
          "your projects (payment gateways, MailChimp) cannot be read or stored, and recent "
          "files, Zentra accounts and preferences are not kept. A project saved meanwhile keeps "
          "the values it cannot read as they are."),
        product);
    const wxString todo =
        locked ? _("Another program is holding the store (another application of the same "
                   "maker, or a backup or sync tool). When it has let go, choose Try Again.")
               : wxString::Format(_("Check that the folder \"%s\" and the file in it can be "
                                    "written, and that the disk is not full, then start %s "
                                    "again."),
                                  m_fileSystem->pathTo(PathSharedSettings, false).BeforeLast('/'),
                                  product);
    return meaning + "\n\n" + todo;
}

bool ProjectManager::retrySettingsStore()
{
    if (m_settings.isOpen())
        return true;
    wxLogMessage("Opening the settings store again");
    if (!m_settings.initSettings(m_fileSystem->pathTo(PathSharedSettings, false),
                                 m_fileSystem->pathTo(PathResSharedSettings, false)))
        return false;
    loadRecentProjects();
    return true;
}
