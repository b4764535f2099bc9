#pragma once
// The editor page's functions the application calls by name.
//
// Every native call into the editor page (MyWebView, GUI) names its function
// through this table and nowhere else, so the table is the whole of the
// application's side of the contract with the page: the page must install
// each of these names, and a function the page installs for the application
// belongs here. The editor page tests compare the two sets.

#include <wx/string.h>

#include <cstddef>

namespace qvdesktop {

enum class PageFunction {
    GetHtml,
    GetCounters,
    GetValidation,
    GetValidationForClient,
    GetValidationForServer,
    GetPaymentsRules,
    GetPaymentsRulesForServer,
    GetConditionalRulesForServer,
    GetPreviewHtml,
    GetPublishHeader,
    GetManualIframe,
    GetImagesApplied,
    GetMailchimpSubscribe,
    GetPublishBody,
    GetPublishHtml,
    GetEmbeddedCode,
    GetColorboxHead,
    GetColorboxBody,
    GetMailchimpFieldType,
    CreateMailchimpFields,
    CheckProjectTexts,
    PutHtml,
    PutCounters,
    PutValidation,
    PutPaymentsRules,
    UndoChange,
    RedoChange,
    CommitTyping,
    DisableStoreInDatabase,
    DisableAttachToMail,
    RefreshEditor,
    ApplyTheme,
    IsItemSelected,
    InputTextSelected,
    Focused,
    IsItem,
    Copy,
    Cut,
    Paste,
    Delete,
    ApplyList,
    ApplyBackgroundImage,
    ResetStyles,
    ElementsNames,
    EmailNames,
    ContactListNames,
    FormIsEmpty,
    KeysSeen, // the last: pageFunctionsInOrder counts up to it
};

struct PageFunctionEntry {
    PageFunction function;
    const char* name;
};

// One row per PageFunction, in the enumeration's order.
inline constexpr PageFunctionEntry kPageFunctions[] = {
    {PageFunction::GetHtml, "js_get_html"},
    {PageFunction::GetCounters, "js_get_Counters"},
    {PageFunction::GetValidation, "js_get_validation"},
    {PageFunction::GetValidationForClient, "js_get_validation_for_client"},
    {PageFunction::GetValidationForServer, "js_get_validation_for_server"},
    {PageFunction::GetPaymentsRules, "js_get_payments_rules"},
    {PageFunction::GetPaymentsRulesForServer, "js_get_payments_rules_for_server"},
    {PageFunction::GetConditionalRulesForServer, "js_get_conditional_rules_for_server"},
    {PageFunction::GetPreviewHtml, "js_get_preview_html"},
    {PageFunction::GetPublishHeader, "js_get_publish_header"},
    {PageFunction::GetManualIframe, "js_get_manual_iframe"},
    {PageFunction::GetImagesApplied, "js_get_images_applied"},
    {PageFunction::GetMailchimpSubscribe, "js_get_mailchimp_subscribe"},
    {PageFunction::GetPublishBody, "js_get_publish_body"},
    {PageFunction::GetPublishHtml, "js_get_publish_html"},
    {PageFunction::GetEmbeddedCode, "js_get_embedded_code"},
    {PageFunction::GetColorboxHead, "js_get_colorbox_head"},
    {PageFunction::GetColorboxBody, "js_get_colorbox_body"},
    {PageFunction::GetMailchimpFieldType, "js_get_mailchimp_field_type"},
    {PageFunction::CreateMailchimpFields, "js_create_mailchimp_fields"},
    {PageFunction::CheckProjectTexts, "js_check_project_texts"},
    {PageFunction::PutHtml, "js_put_html"},
    {PageFunction::PutCounters, "js_put_Counters"},
    {PageFunction::PutValidation, "js_put_validation"},
    {PageFunction::PutPaymentsRules, "js_put_payments_rules"},
    {PageFunction::UndoChange, "js_undo_change"},
    {PageFunction::RedoChange, "js_redo_change"},
    {PageFunction::CommitTyping, "js_commit_typing"},
    {PageFunction::DisableStoreInDatabase, "js_disable_store_in_database"},
    {PageFunction::DisableAttachToMail, "js_disable_attach_to_mail"},
    {PageFunction::RefreshEditor, "js_refresh_editor"},
    {PageFunction::ApplyTheme, "js_apply_theme"},
    {PageFunction::IsItemSelected, "js_isitemselected"},
    {PageFunction::InputTextSelected, "js_input_text_selected"},
    {PageFunction::Focused, "js_focused"},
    {PageFunction::IsItem, "js_isitem"},
    {PageFunction::Copy, "js_copy"},
    {PageFunction::Cut, "js_cut"},
    {PageFunction::Paste, "js_paste"},
    {PageFunction::Delete, "js_delete"},
    {PageFunction::ApplyList, "js_apply_list"},
    {PageFunction::ApplyBackgroundImage, "js_apply_background_image"},
    {PageFunction::ResetStyles, "js_reset_styles"},
    {PageFunction::ElementsNames, "get_elements_names"},
    {PageFunction::EmailNames, "get_email_names"},
    {PageFunction::ContactListNames, "get_contactlist_names"},
    {PageFunction::FormIsEmpty, "js_form_is_empty"},
    {PageFunction::KeysSeen, "js_keys_seen"},
};

// The lookup below indexes the table by the enumeration: a row out of place
// would silently call another function.
consteval bool pageFunctionsInOrder()
{
    std::size_t i = 0;
    for (const PageFunctionEntry& entry : kPageFunctions) {
        if (static_cast<std::size_t>(entry.function) != i++)
            return false;
    }
    return i == static_cast<std::size_t>(PageFunction::KeysSeen) + 1;
}
static_assert(pageFunctionsInOrder(), "kPageFunctions has one row per PageFunction, in order");

constexpr const char* pageFunctionName(PageFunction function)
{
    return kPageFunctions[static_cast<std::size_t>(function)].name;
}

// The expression that calls `function` without arguments, "js_get_html()":
// what PageCaller::run takes (and logs when the call fails).
inline wxString pageFunctionCall(PageFunction function)
{
    return wxString(pageFunctionName(function)) + "()";
}

} // namespace qvdesktop
