#pragma once
// The reply handlers of the sign-in exchange (connect, create account, user
// information) and of the end of a transaction (close, and the manifest
// replies that still arrive while it closes). Threading as ONDRespHandler.

#include "ONDRespHandler.h"

// 100100: fills the action and URL maps, then asks for the user information
// (or a new account when no user is set).
class ONDRespHandler_Connect : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
};

// 500100: takes the new account's credentials, asks for its information.
class ONDRespHandler_CreateAccount : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
};

// 100101: the user's hosting accounts; the session is open.
class ONDRespHandler_UserInfo : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
};

// 400100: the transaction is closed.
class ONDRespHandler_TransactionClose : public ONDRespHandler {
public:
    bool DoIt() override;
    bool ValidateMsg() override;
};

// 200100 while the transaction closes: taken and let go.
class ONDRespHandler_Dummy : public ONDRespHandler {
public:
    bool DoIt() override;
};
