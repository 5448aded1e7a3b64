/*
 * The native plug-in interface, version 19: the one binary contract between
 * the editor (the host) and its native plug-ins. Plug-ins include it as
 * <kiv/PluginAPI.h> from the plug-in SDK, whose README says how to build one.
 *
 * A plug-in is a shared library that exports one C function:
 *
 *   static const EditorPluginInfo kInfo = {
 *       EDITOR_PLUGIN_API_VERSION, "com.example.format.txt", "Example", ...};
 *   EDITOR_PLUGIN_EXPORT const EditorPluginInfo* editor_plugin_register(void) {
 *     return &kInfo;
 *   }
 *
 * The host calls editor_plugin_register once right after opening the library,
 * refuses any record whose api_version is not EDITOR_PLUGIN_API_VERSION or
 * whose id is already loaded, then calls `initialize` once (when set) with its
 * EditorHostApi, then any entry point synchronously, from the GUI thread and
 * from worker threads, and finally `shutdown` once (when set) right before it
 * closes the library. After a failed `initialize` nothing else is called, not
 * even `shutdown`.
 *
 * Layout: 64-bit little-endian, natural alignment; the static assertions at
 * the end pin every size and offset, which are part of the contract.
 * Strings are NUL-terminated UTF-8. A string list is an array of strings
 * ended by a null pointer; extension lists hold lower-case extensions without
 * the dot, because the host compares them byte for byte with an extension it
 * lower-cased itself.
 *
 * Ownership: what the host passes in is valid for the duration of the call.
 * Everything a plug-in hands out with allocated memory carries its own
 * release function; the host copies what it needs and then calls that
 * function exactly once (nothing when it is null), never freeing plug-in
 * memory any other way. The record and everything it points to are static
 * and stay valid until the library is closed.
 *
 * A plug-in must not let an exception or a non-local jump cross the
 * boundary; failures are reported by status. This header compiles as C11
 * and as C++.
 */
#ifndef EDITOR_PLUGIN_API_H
#define EDITOR_PLUGIN_API_H

#include <stddef.h>
#include <stdint.h>

#ifdef __cplusplus
#define EDITOR_PLUGIN_EXTERN_C extern "C"
#else
#define EDITOR_PLUGIN_EXTERN_C
#endif

#if defined(_WIN32)
#define EDITOR_PLUGIN_VISIBLE __declspec(dllexport)
#else
#define EDITOR_PLUGIN_VISIBLE __attribute__((visibility("default")))
#endif

/* Marks the plug-in's editor_plugin_register definition. */
#define EDITOR_PLUGIN_EXPORT EDITOR_PLUGIN_EXTERN_C EDITOR_PLUGIN_VISIBLE

#define EDITOR_PLUGIN_API_VERSION 19u

/* The name of the one symbol a plug-in exports. */
#define EDITOR_PLUGIN_REGISTER_SYMBOL "editor_plugin_register"

#ifdef __cplusplus
extern "C" {
#endif

/* ---- Statuses: 0 is success, failures are negative. -------------------- */

#define EDITOR_OK 0
/* A required argument is null, or the input is not in this plug-in's format. */
#define EDITOR_ERR_INVALID (-3)
/* The input could not be opened as a stream (image reader). */
#define EDITOR_ERR_IO (-4)
/* Failure inside the plug-in (an exception stopped at the boundary). */
#define EDITOR_ERR_FAILED (-5)
/* An allocation failed (the image reader also reports a failed pixel conversion so). */
#define EDITOR_ERR_NO_MEMORY (-6)
/* vcs_commit: no user name and e-mail configured for the repository. */
#define EDITOR_ERR_VCS_IDENTITY (-7)
/* vcs_commit: nothing is staged. */
#define EDITOR_ERR_NOTHING_STAGED (-8)
/* recovery_apply: the patch does not fit the base; the failed-hunk count is written out. */
#define EDITOR_ERR_CONFLICT (-9)

/* ---- Capability bits of EditorPluginInfo.capabilities. ------------------
 * A bit promises the listed fields; the host finds plug-ins by these bits. */

#define EDITOR_CAP_FORMAT_READER 0x1u      /* read, supported_extensions */
#define EDITOR_CAP_FORMAT_WRITER 0x2u      /* write, supported_extensions */
#define EDITOR_CAP_SYNTAX 0x4u             /* the five syntax fields 0x060-0x080 */
#define EDITOR_CAP_THEME 0x8u              /* theme_json (themes are taken from any theme_json) */
#define EDITOR_CAP_TOOL 0x10u              /* nothing; a role on the plug-ins panel */
#define EDITOR_CAP_RENDERER 0x20u          /* nothing; a role on the plug-ins panel */
#define EDITOR_CAP_VCS 0x40u               /* the version-control block */
#define EDITOR_CAP_RICH_READER 0x80u       /* rich_read, rich_extensions */
#define EDITOR_CAP_RICH_WRITER 0x100u      /* rich_write */
#define EDITOR_CAP_LSP 0x200u              /* the six lsp_ fields */
#define EDITOR_CAP_PROJECT_CONFIG 0x400u   /* project_config_ensure */
#define EDITOR_CAP_SYNTAX_STRUCTURE 0x800u /* the three structure fields 0x180-0x190 */
#define EDITOR_CAP_IMAGE_READER 0x1000u    /* image_read, image_extensions */
#define EDITOR_CAP_RECOVERY 0x2000u        /* recovery_diff, recovery_apply (the host tests the entries) */

/* ---- rich_features and rich_paragraph_styles. ----------------------------
 * rich_features 0 offers every feature; any other value offers only those
 * whose bit is set (so 0x80000000 offers none of the three). */

#define EDITOR_RICH_FEATURE_CHAR_TOGGLES 0x1u
#define EDITOR_RICH_FEATURE_ALIGNMENT 0x2u
#define EDITOR_RICH_FEATURE_LISTS 0x4u

#define EDITOR_RICH_STYLE_QUOTE 0x1u
#define EDITOR_RICH_STYLE_CODE 0x2u

/* ---- Host record and logging. ------------------------------------------- */

/* 0 DEBUG, 1 INFO, 2 WARN, 3 ERROR; any other value prints as INFO. */
typedef int EditorLogLevel;
#define EDITOR_LOG_DEBUG 0
#define EDITOR_LOG_INFO 1
#define EDITOR_LOG_WARN 2
#define EDITOR_LOG_ERROR 3

/* Passed to initialize; lives as long as the host, so a plug-in may keep it. */
typedef struct EditorHostApi {
  uint32_t api_version; /* EDITOR_PLUGIN_API_VERSION */
  /* Writes one diagnostic line "[LEVEL][source] text"; source and text may be null. */
  void (*log)(EditorLogLevel level, const char* source, const char* text);
} EditorHostApi;

/* ---- Buffers. ------------------------------------------------------------ */

/* Filled by a plug-in; the host provides it zeroed. A successful call returns
 * EDITOR_OK with non-null data, also for empty output (size 0): status 0 with
 * null data counts as a failure. After a failed call the record must be
 * untouched (zero) or releasable, because the host still calls a set `free`. */
typedef struct EditorBuffer {
  uint8_t* data;                    /* owned by the plug-in */
  size_t size;                      /* valid bytes */
  size_t capacity;                  /* allocated bytes; the host does not read it */
  void (*free)(struct EditorBuffer* buffer); /* releases data; may be null */
} EditorBuffer;

/* ---- Syntax records. ----------------------------------------------------- */

/* Opaque per-document highlighter state, created and destroyed by the plug-in. */
typedef struct EditorSyntaxState EditorSyntaxState;

/* Token classes of EditorTokenSpan.token_class; the syntax theme keys them
 * "plain", "comment", "keyword", ... in this order. */
#define EDITOR_TOKEN_PLAIN 0u
#define EDITOR_TOKEN_COMMENT 1u
#define EDITOR_TOKEN_KEYWORD 2u
#define EDITOR_TOKEN_TYPE 3u
#define EDITOR_TOKEN_STRING 4u
#define EDITOR_TOKEN_NUMBER 5u
#define EDITOR_TOKEN_OPERATOR 6u
#define EDITOR_TOKEN_FUNCTION 7u
#define EDITOR_TOKEN_VARIABLE 8u
#define EDITOR_TOKEN_PUNCTUATION 9u
#define EDITOR_TOKEN_HEADING 10u
#define EDITOR_TOKEN_LINK 11u
#define EDITOR_TOKEN_EMPHASIS 12u
#define EDITOR_TOKEN_STRONG 13u
#define EDITOR_TOKEN_CODE_INLINE 14u
#define EDITOR_TOKEN_TABLE_HEADER 15u

typedef struct EditorTokenSpan {
  uint64_t offset;      /* relative to the first byte of the tokenized text */
  uint64_t length;      /* bytes */
  uint32_t token_class; /* EDITOR_TOKEN_* */
} EditorTokenSpan;

/* Document byte offsets, end exclusive. */
typedef struct EditorByteRange {
  uint64_t begin;
  uint64_t end;
} EditorByteRange;

typedef struct EditorStructureNode {
  uint64_t span_begin; /* copied by the host, not read */
  uint64_t span_end;   /* copied by the host, not read */
  uint64_t first_line; /* 0-based document line */
  uint64_t last_line;  /* inclusive */
  int32_t parent;      /* index in the same array, -1 for none */
  int32_t kind;        /* plug-in defined, kept by the host */
  const char* label;   /* may be null */
} EditorStructureNode;

/* ---- Rich-document records. ---------------------------------------------- */

#define EDITOR_RICH_TEXT_PLAIN 0u /* EditorRichResult.kind: text is plain text */
#define EDITOR_RICH_TEXT_HTML 1u  /* any non-zero kind means HTML; plug-ins use 1 */

typedef struct EditorRichImage {
  const char* name;
  const char* mime; /* may be null in a result; empty, never null, in a document */
  const uint8_t* data;
  size_t size;
} EditorRichImage;

typedef struct EditorRichChapter {
  uint32_t offset_in_text; /* where the chapter's HTML starts in text; ascending */
  const char* chapter_id;  /* may be null */
} EditorRichChapter;

/* Zero-filled by the host; everything it points to belongs to the plug-in,
 * which releases it in `free`. */
typedef struct EditorRichResult {
  uint32_t kind; /* EDITOR_RICH_TEXT_PLAIN or HTML */
  char* text;    /* the whole document, UTF-8 */
  size_t text_len;
  const char* format; /* "epub", "fb2", "rtf"; null or empty for none; also the image URL scheme */
  EditorRichImage* images;
  size_t image_count;
  EditorRichChapter* chapters; /* in document order */
  size_t chapter_count;        /* 0: no chapters */
  char* metadata;              /* format metadata fragment */
  size_t metadata_len;
  uint8_t* source_bytes; /* the file's bytes as read */
  size_t source_bytes_len;
  char* opf_path; /* path of the package document inside the file */
  size_t opf_path_len;
  void (*free)(struct EditorRichResult* result); /* may be null */
} EditorRichResult;

typedef struct EditorRichChapterW {
  uint32_t block_number; /* the block that starts the chapter */
  const char* chapter_id;
} EditorRichChapterW;

/* Built by the host for rich_write and recovery_diff; valid during the call. */
typedef struct EditorRichDocument {
  const char* html; /* never null */
  size_t html_len;
  const char* title;    /* never null, empty when none */
  const char* metadata; /* null when empty */
  size_t metadata_len;
  const uint8_t* source_bytes; /* null when empty */
  size_t source_bytes_len;
  const char* opf_path;     /* never null */
  const char* image_scheme; /* never null */
  const EditorRichImage* images; /* null when none; data never null */
  size_t image_count;
  const EditorRichChapterW* chapters; /* null when none */
  size_t chapter_count;
  const char* format;
} EditorRichDocument;

/* ---- Image records. ------------------------------------------------------ */

typedef struct EditorImageRequest {
  /* Pixel budget; 0 means no limit. A larger image is scaled down by
   * sqrt(max_pixels / (width * height)), each side truncated, at least 1. */
  uint64_t max_pixels;
} EditorImageRequest;

/* Zeroed by the host. Accepted only with status 0, non-null pixels,
 * width * height within the budget and size >= height * stride. */
typedef struct EditorImageResult {
  uint32_t width;  /* after scaling */
  uint32_t height;
  uint32_t stride; /* width * 4 */
  uint8_t* pixels; /* RGBA8888, not premultiplied, top row first */
  size_t size;     /* height * stride */
  uint32_t source_width;  /* before scaling, after the orientation tag */
  uint32_t source_height;
  char* format; /* upper case, e.g. "PNG" */
  void (*free)(struct EditorImageResult* result); /* frees pixels and format, zeroes the record */
} EditorImageResult;

/* ---- Language-server records. -------------------------------------------- */

/* The host passes empty strings, never null, for unknown values. */
typedef struct EditorLspConfig {
  const char* server_path;          /* required; lsp_start returns null without it */
  const char* compile_commands_dir; /* folder holding compile_commands.json, or "" */
  const char* root;                 /* workspace root, or "" */
} EditorLspConfig;

/* Opaque handle of one running session (lsp_start creates, lsp_stop frees). */
typedef struct EditorLspServer EditorLspServer;

typedef struct EditorDiagnostic {
  uint64_t line;     /* 0-based */
  uint64_t column;   /* byte offset in the line's UTF-8 text */
  uint64_t length;   /* bytes, at least 1; cut at the end of the first line */
  uint32_t severity; /* 0 error, 1 warning */
  uint32_t reserved; /* 0 */
} EditorDiagnostic;

/* Called by the plug-in, on any thread, with the complete current list of a
 * document (count 0 clears it); path as given to lsp_did_open, user as given
 * to lsp_start; the array is valid only during the call. */
typedef void (*EditorDiagnosticsSink)(void* user, const char* path, const EditorDiagnostic* items,
                                      size_t count);

/* ---- Project configuration. ---------------------------------------------- */

typedef struct EditorProjectConfigRequest {
  const char* root; /* the language-server root folder, required */
  const char* file; /* the current document, or "" */
  int32_t force;    /* non-zero: regenerate even when up to date */
} EditorProjectConfigRequest;

/* Results of project_config_ensure. */
#define EDITOR_PROJECT_CONFIG_NOT_APPLICABLE 0
#define EDITOR_PROJECT_CONFIG_UP_TO_DATE 1
#define EDITOR_PROJECT_CONFIG_WRITTEN 2
#define EDITOR_PROJECT_CONFIG_MISSING_PROJECT 3
#define EDITOR_PROJECT_CONFIG_FAILED 4

/* ---- Version-control records. ---------------------------------------------
 * Records returned by pointer belong to the provider and are released only
 * through the matching free entry; records the host passes by address
 * (EditorBuffer, EditorVcsPeekHunk) live in host memory. */

typedef struct EditorVcsChange {
  const char* path; /* relative to the working-tree root, "/"-separated; null counts as empty */
  int32_t index_status;
  int32_t worktree_status;
} EditorVcsChange;

typedef struct EditorVcsChangeList {
  EditorVcsChange* items;
  size_t count;
} EditorVcsChangeList;

typedef struct EditorVcsLineHunk {
  int32_t kind; /* 0 added, 1 modified, 2 deleted */
  int64_t first_line;
  int64_t line_count;
} EditorVcsLineHunk;

typedef struct EditorVcsSpan {
  int32_t offset; /* byte offset into the row's text */
  int32_t length; /* bytes; negative runs to the end of the text */
} EditorVcsSpan;

typedef struct EditorVcsDiffRow {
  int32_t kind;     /* 0 context, 1 added, 2 removed */
  int64_t old_line; /* 1-based; below 1: no line on that side */
  int64_t new_line;
  const char* text; /* without the line break; null counts as empty */
  EditorVcsSpan* spans;
  size_t span_count;
} EditorVcsDiffRow;

typedef struct EditorSideBySideDiff {
  EditorVcsDiffRow* rows;
  size_t row_count;
  int32_t additions;
  int32_t deletions;
  char head_label[16]; /* Latin-1, ends at the first NUL or after 16 bytes */
} EditorSideBySideDiff;

typedef struct EditorVcsHunk {
  int32_t old_start;
  int32_t old_count;
  int32_t new_start;
  int32_t new_count;
  const char* header; /* null counts as empty */
} EditorVcsHunk;

typedef struct EditorVcsHunkList {
  EditorVcsHunk* hunks;
  size_t count;
} EditorVcsHunkList;

/* Zero-filled by the host before vcs_peek_hunk. */
typedef struct EditorVcsPeekHunk {
  int32_t kind; /* 0 added only, 1 modified, 2 removed only */
  int32_t first_line;
  int32_t line_count;
  const char* old_text; /* non-null on success */
  char head_label[16];  /* UTF-8, ends at the first NUL or after 16 bytes */
} EditorVcsPeekHunk;

/* ---- The description record. ----------------------------------------------
 * Every field may be zero unless a capability bit promises it; `id` should
 * always be set (a plug-in without one is always enabled and never detected
 * as a duplicate). */

typedef struct EditorPluginInfo {
  uint32_t api_version;    /* 0x000 must be EDITOR_PLUGIN_API_VERSION */
  const char* id;          /* 0x008 unique reverse-domain id */
  const char* name;        /* 0x010 display name */
  const char* version;     /* 0x018 may be null */
  const char* author;      /* 0x020 may be null */
  const char* description; /* 0x028 one line, may be null */
  uint32_t capabilities;   /* 0x030 EDITOR_CAP_* */

  /* 0x038 called once after loading; non-zero refuses the plug-in. */
  int (*initialize)(const EditorHostApi* host);
  /* 0x040 called once before the library is closed. */
  void (*shutdown)(void);

  /* Plain format reader and writer. */
  const char* const* supported_extensions; /* 0x048; the fallback of every lookup by extension */
  /* 0x050 file text already decoded to UTF-8 in, editor text out. */
  int (*read)(const uint8_t* utf8, size_t length, EditorBuffer* out);
  /* 0x058 editor text in, file text (UTF-8) out; the host encodes it. */
  int (*write)(const char* utf8, size_t length, EditorBuffer* out);

  /* Syntax highlighter. */
  const char* const* syntax_languages;                          /* 0x060 */
  EditorSyntaxState* (*syntax_create)(const char* language);   /* 0x068 null on failure */
  void (*syntax_destroy)(EditorSyntaxState* state);             /* 0x070 */
  /* 0x078 spans relative to text; stops early when cancelled(user) is non-zero (cancelled may be null). */
  int (*syntax_tokenize)(EditorSyntaxState* state, const char* text, size_t length, size_t base_offset,
                         int (*cancelled)(void* user), void* user, EditorTokenSpan** out, size_t* count);
  void (*syntax_free_spans)(EditorTokenSpan* spans); /* 0x080 */

  /* Version-control block, 0x088-0x110. */
  int (*vcs_line_hunks)(const char* path, const char* text, size_t length, EditorVcsLineHunk** out,
                        size_t* count);                                         /* 0x088 */
  void (*vcs_free_line_hunks)(EditorVcsLineHunk* hunks);                        /* 0x090 */
  int (*vcs_file_status)(const char* path, int* status);                       /* 0x098 */
  int (*vcs_current_branch)(const char* path, EditorBuffer* out);              /* 0x0A0 */
  void* vcs_reserved;                                                          /* 0x0A8 never read */
  void (*vcs_free_diff)(EditorSideBySideDiff* diff);                           /* 0x0B0 accepts null */
  int (*vcs_list_changes)(const char* folder, EditorVcsChangeList** out);      /* 0x0B8 */
  void (*vcs_free_changes)(EditorVcsChangeList* list);                         /* 0x0C0 */
  int (*vcs_stage)(const char* path);                                          /* 0x0C8 */
  int (*vcs_unstage)(const char* path);                                        /* 0x0D0 */
  int (*vcs_commit)(const char* repo_root, const char* message);               /* 0x0D8 */
  int (*vcs_discard)(const char* path);                                        /* 0x0E0 */
  int (*vcs_ignore)(const char* path);                                         /* 0x0E8 */
  int (*vcs_side_by_side)(const char* path, int mode, EditorSideBySideDiff** diff,
                          EditorVcsHunkList** hunks);                          /* 0x0F0 */
  void (*vcs_free_hunks)(EditorVcsHunkList* hunks);                            /* 0x0F8 accepts null */
  int (*vcs_apply_hunk)(const char* path, int action, int hunk_index);         /* 0x100 */
  int (*vcs_peek_hunk)(const char* path, const char* text, size_t length, int line,
                       EditorVcsPeekHunk* out);                                /* 0x108 */
  void (*vcs_free_peek)(EditorVcsPeekHunk* peek);                              /* 0x110 */

  /* Rich-document reader and writer. */
  const char* const* rich_extensions;                                           /* 0x118 */
  int (*rich_read)(const uint8_t* bytes, size_t length, EditorRichResult* out); /* 0x120 */
  uint32_t rich_features;                                                       /* 0x128 EDITOR_RICH_FEATURE_* or 0 */
  int (*rich_write)(const EditorRichDocument* document, EditorBuffer* out);     /* 0x130 */

  /* Language-server client. */
  EditorLspServer* (*lsp_start)(const EditorLspConfig* config, EditorDiagnosticsSink sink,
                                void* user);                                   /* 0x138 null on failure */
  void (*lsp_stop)(EditorLspServer* server);                                   /* 0x140 */
  int (*lsp_handles_ext)(EditorLspServer* server, const char* extension);      /* 0x148 */
  void (*lsp_did_open)(EditorLspServer* server, const char* path, const char* language_id,
                       const char* text, size_t length);                       /* 0x150 */
  void (*lsp_did_change)(EditorLspServer* server, const char* path, const char* text,
                         size_t length);                                       /* 0x158 */
  void (*lsp_did_close)(EditorLspServer* server, const char* path);            /* 0x160 */

  int (*project_config_ensure)(const EditorProjectConfigRequest* request);     /* 0x168 EDITOR_PROJECT_CONFIG_* */

  uint32_t rich_paragraph_styles; /* 0x170 EDITOR_RICH_STYLE_* */
  const char* rich_image_scheme;  /* 0x178 may be null */

  /* Syntax structure. */
  int (*syntax_structure)(EditorSyntaxState* state, EditorStructureNode** out, size_t* count); /* 0x180 */
  void (*syntax_free_structure)(EditorStructureNode* nodes, size_t count);                     /* 0x188 */
  int (*syntax_structure_chains)(EditorSyntaxState* state, const uint64_t* offsets, size_t n,
                                 size_t max_depth, EditorByteRange* out, size_t* depths);      /* 0x190 */

  /* Image reader. */
  const char* const* image_extensions; /* 0x198 */
  int (*image_read)(const uint8_t* bytes, size_t length, const EditorImageRequest* request,
                    EditorImageResult* out); /* 0x1A0 */

  const char* theme_json; /* 0x1A8 one static theme document */

  /* Recovery channel. */
  int (*recovery_diff)(const uint8_t* base, size_t base_length, const EditorRichDocument* document,
                       EditorBuffer* out); /* 0x1B0 */
  int (*recovery_apply)(const uint8_t* base, size_t base_length, const uint8_t* patch,
                        size_t patch_length, EditorRichResult* out, size_t* failed_hunks); /* 0x1B8 */
} EditorPluginInfo;

/* The exported entry point; a null result refuses the load. */
typedef const EditorPluginInfo* (*EditorPluginRegisterFn)(void);

#ifdef __cplusplus
} /* extern "C" */
#endif

/* ---- Layout pins. ---------------------------------------------------------- */

#ifdef __cplusplus
#define EDITOR_PLUGIN_STATIC_ASSERT(condition, message) static_assert(condition, message)
#else
#define EDITOR_PLUGIN_STATIC_ASSERT(condition, message) _Static_assert(condition, message)
#endif

#define EDITOR_PLUGIN_PIN_SIZE(type, bytes) \
  EDITOR_PLUGIN_STATIC_ASSERT(sizeof(type) == (bytes), #type " size")
#define EDITOR_PLUGIN_PIN(type, field, offset) \
  EDITOR_PLUGIN_STATIC_ASSERT(offsetof(type, field) == (offset), #type "." #field " offset")

EDITOR_PLUGIN_STATIC_ASSERT(sizeof(void*) == 8 && sizeof(size_t) == 8, "64-bit platform");

EDITOR_PLUGIN_PIN_SIZE(EditorPluginInfo, 448);
EDITOR_PLUGIN_PIN(EditorPluginInfo, api_version, 0x000);
EDITOR_PLUGIN_PIN(EditorPluginInfo, id, 0x008);
EDITOR_PLUGIN_PIN(EditorPluginInfo, name, 0x010);
EDITOR_PLUGIN_PIN(EditorPluginInfo, version, 0x018);
EDITOR_PLUGIN_PIN(EditorPluginInfo, author, 0x020);
EDITOR_PLUGIN_PIN(EditorPluginInfo, description, 0x028);
EDITOR_PLUGIN_PIN(EditorPluginInfo, capabilities, 0x030);
EDITOR_PLUGIN_PIN(EditorPluginInfo, initialize, 0x038);
EDITOR_PLUGIN_PIN(EditorPluginInfo, shutdown, 0x040);
EDITOR_PLUGIN_PIN(EditorPluginInfo, supported_extensions, 0x048);
EDITOR_PLUGIN_PIN(EditorPluginInfo, read, 0x050);
EDITOR_PLUGIN_PIN(EditorPluginInfo, write, 0x058);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_languages, 0x060);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_create, 0x068);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_destroy, 0x070);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_tokenize, 0x078);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_free_spans, 0x080);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_line_hunks, 0x088);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_free_line_hunks, 0x090);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_file_status, 0x098);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_current_branch, 0x0A0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_reserved, 0x0A8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_free_diff, 0x0B0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_list_changes, 0x0B8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_free_changes, 0x0C0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_stage, 0x0C8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_unstage, 0x0D0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_commit, 0x0D8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_discard, 0x0E0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_ignore, 0x0E8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_side_by_side, 0x0F0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_free_hunks, 0x0F8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_apply_hunk, 0x100);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_peek_hunk, 0x108);
EDITOR_PLUGIN_PIN(EditorPluginInfo, vcs_free_peek, 0x110);
EDITOR_PLUGIN_PIN(EditorPluginInfo, rich_extensions, 0x118);
EDITOR_PLUGIN_PIN(EditorPluginInfo, rich_read, 0x120);
EDITOR_PLUGIN_PIN(EditorPluginInfo, rich_features, 0x128);
EDITOR_PLUGIN_PIN(EditorPluginInfo, rich_write, 0x130);
EDITOR_PLUGIN_PIN(EditorPluginInfo, lsp_start, 0x138);
EDITOR_PLUGIN_PIN(EditorPluginInfo, lsp_stop, 0x140);
EDITOR_PLUGIN_PIN(EditorPluginInfo, lsp_handles_ext, 0x148);
EDITOR_PLUGIN_PIN(EditorPluginInfo, lsp_did_open, 0x150);
EDITOR_PLUGIN_PIN(EditorPluginInfo, lsp_did_change, 0x158);
EDITOR_PLUGIN_PIN(EditorPluginInfo, lsp_did_close, 0x160);
EDITOR_PLUGIN_PIN(EditorPluginInfo, project_config_ensure, 0x168);
EDITOR_PLUGIN_PIN(EditorPluginInfo, rich_paragraph_styles, 0x170);
EDITOR_PLUGIN_PIN(EditorPluginInfo, rich_image_scheme, 0x178);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_structure, 0x180);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_free_structure, 0x188);
EDITOR_PLUGIN_PIN(EditorPluginInfo, syntax_structure_chains, 0x190);
EDITOR_PLUGIN_PIN(EditorPluginInfo, image_extensions, 0x198);
EDITOR_PLUGIN_PIN(EditorPluginInfo, image_read, 0x1A0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, theme_json, 0x1A8);
EDITOR_PLUGIN_PIN(EditorPluginInfo, recovery_diff, 0x1B0);
EDITOR_PLUGIN_PIN(EditorPluginInfo, recovery_apply, 0x1B8);

EDITOR_PLUGIN_PIN_SIZE(EditorHostApi, 16);
EDITOR_PLUGIN_PIN(EditorHostApi, api_version, 0x00);
EDITOR_PLUGIN_PIN(EditorHostApi, log, 0x08);

EDITOR_PLUGIN_PIN_SIZE(EditorBuffer, 32);
EDITOR_PLUGIN_PIN(EditorBuffer, data, 0x00);
EDITOR_PLUGIN_PIN(EditorBuffer, size, 0x08);
EDITOR_PLUGIN_PIN(EditorBuffer, capacity, 0x10);
EDITOR_PLUGIN_PIN(EditorBuffer, free, 0x18);

EDITOR_PLUGIN_PIN_SIZE(EditorTokenSpan, 24);
EDITOR_PLUGIN_PIN(EditorTokenSpan, offset, 0);
EDITOR_PLUGIN_PIN(EditorTokenSpan, length, 8);
EDITOR_PLUGIN_PIN(EditorTokenSpan, token_class, 16);

EDITOR_PLUGIN_PIN_SIZE(EditorByteRange, 16);
EDITOR_PLUGIN_PIN(EditorByteRange, begin, 0);
EDITOR_PLUGIN_PIN(EditorByteRange, end, 8);

EDITOR_PLUGIN_PIN_SIZE(EditorStructureNode, 48);
EDITOR_PLUGIN_PIN(EditorStructureNode, span_begin, 0);
EDITOR_PLUGIN_PIN(EditorStructureNode, span_end, 8);
EDITOR_PLUGIN_PIN(EditorStructureNode, first_line, 16);
EDITOR_PLUGIN_PIN(EditorStructureNode, last_line, 24);
EDITOR_PLUGIN_PIN(EditorStructureNode, parent, 32);
EDITOR_PLUGIN_PIN(EditorStructureNode, kind, 36);
EDITOR_PLUGIN_PIN(EditorStructureNode, label, 40);

EDITOR_PLUGIN_PIN_SIZE(EditorRichImage, 32);
EDITOR_PLUGIN_PIN(EditorRichImage, name, 0);
EDITOR_PLUGIN_PIN(EditorRichImage, mime, 8);
EDITOR_PLUGIN_PIN(EditorRichImage, data, 16);
EDITOR_PLUGIN_PIN(EditorRichImage, size, 24);

EDITOR_PLUGIN_PIN_SIZE(EditorRichChapter, 16);
EDITOR_PLUGIN_PIN(EditorRichChapter, offset_in_text, 0);
EDITOR_PLUGIN_PIN(EditorRichChapter, chapter_id, 8);

EDITOR_PLUGIN_PIN_SIZE(EditorRichResult, 120);
EDITOR_PLUGIN_PIN(EditorRichResult, kind, 0);
EDITOR_PLUGIN_PIN(EditorRichResult, text, 8);
EDITOR_PLUGIN_PIN(EditorRichResult, text_len, 16);
EDITOR_PLUGIN_PIN(EditorRichResult, format, 24);
EDITOR_PLUGIN_PIN(EditorRichResult, images, 32);
EDITOR_PLUGIN_PIN(EditorRichResult, image_count, 40);
EDITOR_PLUGIN_PIN(EditorRichResult, chapters, 48);
EDITOR_PLUGIN_PIN(EditorRichResult, chapter_count, 56);
EDITOR_PLUGIN_PIN(EditorRichResult, metadata, 64);
EDITOR_PLUGIN_PIN(EditorRichResult, metadata_len, 72);
EDITOR_PLUGIN_PIN(EditorRichResult, source_bytes, 80);
EDITOR_PLUGIN_PIN(EditorRichResult, source_bytes_len, 88);
EDITOR_PLUGIN_PIN(EditorRichResult, opf_path, 96);
EDITOR_PLUGIN_PIN(EditorRichResult, opf_path_len, 104);
EDITOR_PLUGIN_PIN(EditorRichResult, free, 112);

EDITOR_PLUGIN_PIN_SIZE(EditorRichChapterW, 16);
EDITOR_PLUGIN_PIN(EditorRichChapterW, block_number, 0);
EDITOR_PLUGIN_PIN(EditorRichChapterW, chapter_id, 8);

EDITOR_PLUGIN_PIN_SIZE(EditorRichDocument, 112);
EDITOR_PLUGIN_PIN(EditorRichDocument, html, 0);
EDITOR_PLUGIN_PIN(EditorRichDocument, html_len, 8);
EDITOR_PLUGIN_PIN(EditorRichDocument, title, 16);
EDITOR_PLUGIN_PIN(EditorRichDocument, metadata, 24);
EDITOR_PLUGIN_PIN(EditorRichDocument, metadata_len, 32);
EDITOR_PLUGIN_PIN(EditorRichDocument, source_bytes, 40);
EDITOR_PLUGIN_PIN(EditorRichDocument, source_bytes_len, 48);
EDITOR_PLUGIN_PIN(EditorRichDocument, opf_path, 56);
EDITOR_PLUGIN_PIN(EditorRichDocument, image_scheme, 64);
EDITOR_PLUGIN_PIN(EditorRichDocument, images, 72);
EDITOR_PLUGIN_PIN(EditorRichDocument, image_count, 80);
EDITOR_PLUGIN_PIN(EditorRichDocument, chapters, 88);
EDITOR_PLUGIN_PIN(EditorRichDocument, chapter_count, 96);
EDITOR_PLUGIN_PIN(EditorRichDocument, format, 104);

EDITOR_PLUGIN_PIN_SIZE(EditorImageRequest, 8);
EDITOR_PLUGIN_PIN(EditorImageRequest, max_pixels, 0);

EDITOR_PLUGIN_PIN_SIZE(EditorImageResult, 56);
EDITOR_PLUGIN_PIN(EditorImageResult, width, 0x00);
EDITOR_PLUGIN_PIN(EditorImageResult, height, 0x04);
EDITOR_PLUGIN_PIN(EditorImageResult, stride, 0x08);
EDITOR_PLUGIN_PIN(EditorImageResult, pixels, 0x10);
EDITOR_PLUGIN_PIN(EditorImageResult, size, 0x18);
EDITOR_PLUGIN_PIN(EditorImageResult, source_width, 0x20);
EDITOR_PLUGIN_PIN(EditorImageResult, source_height, 0x24);
EDITOR_PLUGIN_PIN(EditorImageResult, format, 0x28);
EDITOR_PLUGIN_PIN(EditorImageResult, free, 0x30);

EDITOR_PLUGIN_PIN_SIZE(EditorLspConfig, 24);
EDITOR_PLUGIN_PIN(EditorLspConfig, server_path, 0x00);
EDITOR_PLUGIN_PIN(EditorLspConfig, compile_commands_dir, 0x08);
EDITOR_PLUGIN_PIN(EditorLspConfig, root, 0x10);

EDITOR_PLUGIN_PIN_SIZE(EditorDiagnostic, 32);
EDITOR_PLUGIN_PIN(EditorDiagnostic, line, 0x00);
EDITOR_PLUGIN_PIN(EditorDiagnostic, column, 0x08);
EDITOR_PLUGIN_PIN(EditorDiagnostic, length, 0x10);
EDITOR_PLUGIN_PIN(EditorDiagnostic, severity, 0x18);
EDITOR_PLUGIN_PIN(EditorDiagnostic, reserved, 0x1C);

EDITOR_PLUGIN_PIN_SIZE(EditorProjectConfigRequest, 24);
EDITOR_PLUGIN_PIN(EditorProjectConfigRequest, root, 0x00);
EDITOR_PLUGIN_PIN(EditorProjectConfigRequest, file, 0x08);
EDITOR_PLUGIN_PIN(EditorProjectConfigRequest, force, 0x10);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsChange, 16);
EDITOR_PLUGIN_PIN(EditorVcsChange, path, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsChange, index_status, 0x08);
EDITOR_PLUGIN_PIN(EditorVcsChange, worktree_status, 0x0C);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsChangeList, 16);
EDITOR_PLUGIN_PIN(EditorVcsChangeList, items, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsChangeList, count, 0x08);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsLineHunk, 24);
EDITOR_PLUGIN_PIN(EditorVcsLineHunk, kind, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsLineHunk, first_line, 0x08);
EDITOR_PLUGIN_PIN(EditorVcsLineHunk, line_count, 0x10);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsSpan, 8);
EDITOR_PLUGIN_PIN(EditorVcsSpan, offset, 0);
EDITOR_PLUGIN_PIN(EditorVcsSpan, length, 4);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsDiffRow, 48);
EDITOR_PLUGIN_PIN(EditorVcsDiffRow, kind, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsDiffRow, old_line, 0x08);
EDITOR_PLUGIN_PIN(EditorVcsDiffRow, new_line, 0x10);
EDITOR_PLUGIN_PIN(EditorVcsDiffRow, text, 0x18);
EDITOR_PLUGIN_PIN(EditorVcsDiffRow, spans, 0x20);
EDITOR_PLUGIN_PIN(EditorVcsDiffRow, span_count, 0x28);

EDITOR_PLUGIN_PIN_SIZE(EditorSideBySideDiff, 40);
EDITOR_PLUGIN_PIN(EditorSideBySideDiff, rows, 0x00);
EDITOR_PLUGIN_PIN(EditorSideBySideDiff, row_count, 0x08);
EDITOR_PLUGIN_PIN(EditorSideBySideDiff, additions, 0x10);
EDITOR_PLUGIN_PIN(EditorSideBySideDiff, deletions, 0x14);
EDITOR_PLUGIN_PIN(EditorSideBySideDiff, head_label, 0x18);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsHunk, 24);
EDITOR_PLUGIN_PIN(EditorVcsHunk, old_start, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsHunk, old_count, 0x04);
EDITOR_PLUGIN_PIN(EditorVcsHunk, new_start, 0x08);
EDITOR_PLUGIN_PIN(EditorVcsHunk, new_count, 0x0C);
EDITOR_PLUGIN_PIN(EditorVcsHunk, header, 0x10);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsHunkList, 16);
EDITOR_PLUGIN_PIN(EditorVcsHunkList, hunks, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsHunkList, count, 0x08);

EDITOR_PLUGIN_PIN_SIZE(EditorVcsPeekHunk, 40);
EDITOR_PLUGIN_PIN(EditorVcsPeekHunk, kind, 0x00);
EDITOR_PLUGIN_PIN(EditorVcsPeekHunk, first_line, 0x04);
EDITOR_PLUGIN_PIN(EditorVcsPeekHunk, line_count, 0x08);
EDITOR_PLUGIN_PIN(EditorVcsPeekHunk, old_text, 0x10);
EDITOR_PLUGIN_PIN(EditorVcsPeekHunk, head_label, 0x18);

#undef EDITOR_PLUGIN_PIN
#undef EDITOR_PLUGIN_PIN_SIZE

#endif /* EDITOR_PLUGIN_API_H */
