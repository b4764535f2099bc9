#pragma once
// One request under construction: the envelope (message id, version,
// application id, session id and the configured supplements) is set by the
// constructor; the request's own members go into value afterwards and win
// over a supplement member of the same name. Used on one thread at a time.

#include <json/json.h>

class ONDMsgFactory;

class ONDJsonMsg {
public:
    ONDJsonMsg(int messageId, int messageVersion, ONDMsgFactory* owner);

    Json::Value value{Json::objectValue};
    ONDMsgFactory* factory;
};
