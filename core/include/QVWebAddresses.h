#pragma once
// Web addresses the application shows or opens: our own help pages and the
// payment providers' sign-up pages. Our site address lives here and nowhere
// else; every help address is built from it.

#include <string>

namespace QVWeb {

// The maker's web site, without a trailing slash.
inline constexpr char SiteAddress[] = "https://www.quorvel.com";

// Help pages, relative to SiteAddress.
inline constexpr char HelpEmailsPath[] = "/help/emails";
inline constexpr char HelpPaymentsPath[] = "/help/payments";
inline constexpr char HelpResponsiveThemesPath[] = "/help/responsive-themes";
inline constexpr char HelpThemesPath[] = "/help/themes";

// Anchors on the payments help page, one per gateway.
inline constexpr char HelpPayPalAnchor[] = "#paypal";
inline constexpr char HelpAuthorizeNetAnchor[] = "#authorize-net";
inline constexpr char HelpTwoCheckoutAnchor[] = "#2checkout";

// Full address of one of our pages: the site address followed by `path`
// (which starts with "/"), then the optional `anchor` (which starts with "#").
inline std::string helpAddress(const char* path, const char* anchor = "")
{
    return std::string(SiteAddress) + path + anchor;
}

// The payment providers' public pages for opening a merchant account.
inline constexpr char PayPalSignUpAddress[] = "https://www.paypal.com/bizsignup/";
inline constexpr char AuthorizeNetSignUpAddress[] = "https://www.authorize.net/sign-up/";
inline constexpr char TwoCheckoutSignUpAddress[] = "https://www.2checkout.com/signup/";

} // namespace QVWeb
