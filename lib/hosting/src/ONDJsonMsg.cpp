#include "ONDJsonMsg.h"

ONDJsonMsg::ONDJsonMsg(int, int, ONDMsgFactory* owner) : factory(owner) {}
