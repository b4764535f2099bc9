#pragma once
// The numbers of the hosting protocol: request ids, the reply ids the client
// dispatches their answers under (request id + 100; 300200 for the reply to
// a file upload) and the reasons a transaction is closed with.

enum EONDMessageId : int {
    OND_MSG_CONNECT = 100,
    OND_MSG_USER_INFO = 100000,
    OND_MSG_MANIFEST = 200000,
    OND_MSG_FOLDER_DOWNLOAD = 210000,
    OND_MSG_REQUEST_UPLOAD = 300000,
    OND_MSG_CLOSE_TRANSACTION = 400000,
    OND_MSG_CREATE_ACCOUNT = 500000,
    OND_MSG_DIR_LISTING = 600000,
    OND_MSG_GET_FILE = 700000,
    OND_MSG_DELETE = 800000,
    OND_MSG_MOVE = 810000,
    OND_MSG_MAKE_DIR = 820000
};

enum EONDReplyId : int {
    OND_REPLY_CONNECT = 100100,
    OND_REPLY_USER_INFO = 100101,
    OND_REPLY_MANIFEST = 200100,
    OND_REPLY_FOLDER_DOWNLOAD = 210100,
    OND_REPLY_REQUEST_UPLOAD = 300100,
    OND_REPLY_FILE_UPLOADED = 300200,
    OND_REPLY_CLOSE_TRANSACTION = 400100,
    OND_REPLY_CREATE_ACCOUNT = 500100,
    OND_REPLY_DIR_LISTING = 600100,
    OND_REPLY_GET_FILE = 700100,
    OND_REPLY_DELETE = 800100,
    OND_REPLY_MOVE = 810100,
    OND_REPLY_MAKE_DIR = 820100
};

// Why a transaction is closed.
enum EReasonCode : int {
    RC_DONE = 1,         // every file done (the sync's options bit 0x1 set)
    RC_USER_STOPPED = 2, // the owner stopped the sync
    RC_PROBLEM = 3,      // stopped on a problem, or a reply handler's error
    RC_DONE_PLAIN = 4    // every file done (options bit 0x1 clear)
};
