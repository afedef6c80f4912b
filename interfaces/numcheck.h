/* Numcheck: the account-number rules of the banks, as the client calls them.
 *
 * Both functions take zero-terminated 8-bit strings and use the C calling convention. The
 * bank code is the two-character code of the client tables ("11", "12", "35"). An account
 * number may be given as digits only or in its stored display form with hyphens and blanks.
 * Neither function reports errors other than through its result, and a null pointer is
 * treated as "not valid". */
#ifndef WARDBANK_INTERFACES_NUMCHECK_H
#define WARDBANK_INTERFACES_NUMCHECK_H

#if defined(_WIN32)
#if defined(NUMCHECK_BUILD)
#define NUMCHECK_API __declspec(dllexport)
#else
#define NUMCHECK_API __declspec(dllimport)
#endif
#define NUMCHECK_CALL __cdecl
#else
#define NUMCHECK_API __attribute__((visibility("default")))
#define NUMCHECK_CALL
#endif

/* Size of the caller's buffer that Hyphenate writes into, terminator included. */
#define NUMCHECK_OUTPUT_SIZE 256

#ifdef __cplusplus
extern "C" {
#endif

/* Truth value: only the lowest byte counts, and a valid number gives 1. */
NUMCHECK_API int NUMCHECK_CALL NumcheckIsValid(const char* bankCode, const char* accountNo);

/* Writes the display form of a valid number, zero-terminated, into output, which holds
 * NUMCHECK_OUTPUT_SIZE bytes. For a number that is not valid the buffer is left untouched,
 * so the caller, who sets its first byte to 0, reads an empty text. */
NUMCHECK_API void NUMCHECK_CALL Hyphenate(const char* bankCode, const char* accountNo,
                                          char* output);

#ifdef __cplusplus
}
#endif

#endif /* WARDBANK_INTERFACES_NUMCHECK_H */
