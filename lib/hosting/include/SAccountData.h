#pragma once
// One hosting account of the user, as the user-information reply lists it
// (its keys give the names). A plain value; UTF-8 texts.

#include <string>

struct SAccountData {
    std::string slug;
    std::string publish_url;
    std::string stream_url;
    std::string site_url;
    std::string shop_url;
    std::string storage_url;
    std::string forms_url;
    std::string albums_url;
    std::string api_url;
    int id = 0;
    std::string status;
};
