#pragma once

namespace vq {

// The words of the contract between the programs and the server: the
// option keywords that both programs read, which of them the client forwards
// where, and the server's command words. Keywords are upper case, begin with
// "/" and end with ":"; none is the start of another.

inline constexpr char16_t kKillPidTimeoutKeyword[] = u"/KILL_PID_TIMEOUT:";
inline constexpr char16_t kKillPidKeyword[] = u"/KILL_PID:";
inline constexpr char16_t kSessionIdKeyword[] = u"/SESSION_ID:";
inline constexpr char16_t kCommandKeyword[] = u"/COMMAND:";
inline constexpr char16_t kInFileKeyword[] = u"/IN_FILE:";
inline constexpr char16_t kOutFileKeyword[] = u"/OUT_FILE:";
inline constexpr char16_t kInternalCustomerIdKeyword[] = u"/INTERNALCUSTOMERID:";
inline constexpr char16_t kClientLogFileKeyword[] = u"/CLIENT_LOG_FILE:";
inline constexpr char16_t kCacheWndForBmpOutput3dKeyword[] = u"/CACHE_WND_FOR_BMP_OUTPUT_3D:";
inline constexpr char16_t kProductHandleKeyword[] = u"/PRODUCT_HANDLE:";
inline constexpr char16_t kViewDirKeyword[] = u"/VIEW_DIR:";
inline constexpr char16_t kPhlHiddenLinesKeyword[] = u"/PHL_HIDDEN_LINES:";
inline constexpr char16_t kInternalTestCachingKeyword[] = u"/INTERNAL_TEST_CACHING:";

// All keywords, in the order of the shared table.
inline constexpr const char16_t* kAllKeywords[] = {
    kKillPidTimeoutKeyword,
    kKillPidKeyword,
    kSessionIdKeyword,
    kCommandKeyword,
    kInFileKeyword,
    kOutFileKeyword,
    kInternalCustomerIdKeyword,
    kClientLogFileKeyword,
    kCacheWndForBmpOutput3dKeyword,
    kProductHandleKeyword,
    kViewDirKeyword,
    kPhlHiddenLinesKeyword,
    kInternalTestCachingKeyword,
};

// The request text: the quoted tokens of these, in this order where present.
inline constexpr const char16_t* kRequestKeywords[] = {
    kCommandKeyword,        kInFileKeyword,  kOutFileKeyword,        kProductHandleKeyword,
    kKillPidTimeoutKeyword, kViewDirKeyword, kPhlHiddenLinesKeyword,
};

// The server's command line: the quoted tokens of these, in this order where
// present; the session's always comes first.
inline constexpr const char16_t* kServerStartKeywords[] = {
    kSessionIdKeyword,
    kCommandKeyword,
    kInternalCustomerIdKeyword,
    kKillPidTimeoutKeyword,
    kCacheWndForBmpOutput3dKeyword,
    kClientLogFileKeyword,
    kInternalTestCachingKeyword,
};

// The server's vocabulary for /COMMAND:, forwarded without being looked at.
inline constexpr char16_t kCommandCreateMappingFile[] = u"CREATE_MAPPING_FILE";
inline constexpr char16_t kCommandNoOp[] = u"NO_OP";
inline constexpr char16_t kCommandSaveBookmark[] = u"SAVE_BOOKMARK";
inline constexpr char16_t kCommandOpenBookmark[] = u"OPEN_BOOKMARK";
inline constexpr char16_t kCommandGetProcessId[] = u"GET_PROCESS_ID";
inline constexpr char16_t kCommandSetDefaultLanguage[] = u"SET_DEFAULT_LANGUAGE:";
inline constexpr char16_t kCommandSetCachingFolder[] = u"SET_CACHING_FOLDER:";
inline constexpr char16_t kCommandDisableCaching[] = u"DISABLE_CACHING:";
inline constexpr char16_t kCommandEnableCaching[] = u"ENABLE_CACHING:";
inline constexpr char16_t kCommandSetExternalFileCacheCounter3d[] = u"SET_EXTERNAL_FILE_CACHE_COUNTER_3D:";
inline constexpr char16_t kCommandSetGeometryCachingFolder3d[] = u"SET_GEOMETRY_CACHING_FOLDER_3D:";
inline constexpr char16_t kCommandDisableGeometryCaching3d[] = u"DISABLE_GEOMETRY_CACHING_3D";
inline constexpr char16_t kCommandEnableGeometryCaching3d[] = u"ENABLE_GEOMETRY_CACHING_3D";
inline constexpr char16_t kCommandDisableCacheWndForBmpOutput3d[] = u"DISABLE_CACHE_WND_FOR_BMP_OUTPUT_3D";
inline constexpr char16_t kCommandEnableCacheWndForBmpOutput3d[] = u"ENABLE_CACHE_WND_FOR_BMP_OUTPUT_3D";
inline constexpr char16_t kCommandExecute[] = u"EXECUTE";
inline constexpr char16_t kCommandExit[] = u"EXIT";

}  // namespace vq
