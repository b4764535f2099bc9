/*
 * Starts a JSON message with its id and version, and adds the application and session data if a
 * factory is given.
 */
#include "ONDJsonMsg.h"

#include "ONDMsgFactory.h"

ONDJsonMsg::ONDJsonMsg(int messageId, int messageVersion, ONDMsgFactory* owner) : factory(owner)
{
    value["message_id"] = messageId;
    value["message_version"] = messageVersion;
    if (!factory)
        return;
    value["application_id"] = factory->applicationId;
    if (!factory->sessionId.empty())
        value["session_id"] = factory->sessionId;
    // Called last, so the supplement finds the common fields already in place.
    factory->AddJsonSupplement(*this);
}
