/* Patchline: the upgrade client library of the apartment-banking client.
 *
 * Both exports run one conversation with the upgrade server inside a modal window of their
 * own and return when it has closed. Texts are 8-bit, zero-terminated CP949 strings. The
 * server's host name is the text value "Server" under Software\PATCHDESK in the registry of
 * the current user (a name or a dotted IPv4 address; 127.0.0.1 when missing); the ports are
 * 7400 and 7401. With the environment variable WARDBANK_AUTOQUIT_MS set (an unattended run
 * of the client), the library's message boxes are written to the standard error stream
 * instead of waiting for a person.
 *
 * Results: 1 all announced files received into Upgrade below the main folder, 2 no newer
 * files, 10 user or versions refused, 11 the server closed the connection, 12 the server
 * could not be reached, 13 21 seconds without data, 14 receive queue overflow, 15 cancelled
 * by the user, 16 Upgrade.ini not written, 17 a file count that does not match the
 * announcement, 18 (Login only) newer files exist, 0 any other failure. */
#ifndef WARDBANK_INTERFACES_PATCHLINE_H
#define WARDBANK_INTERFACES_PATCHLINE_H

#if defined(_WIN32)
#if defined(PATCHLINE_BUILD)
#define PATCHLINE_API __declspec(dllexport)
#else
#define PATCHLINE_API __declspec(dllimport)
#endif
#define PATCHLINE_CALL __cdecl
#else
#define PATCHLINE_API __attribute__((visibility("default")))
#define PATCHLINE_CALL
#endif

#ifdef __cplusplus
extern "C" {
#endif

/* Tells the server the installed files of the product and downloads the newer ones. */
PATCHLINE_API int PATCHLINE_CALL StartUpgrade(const char* productCode, const char* userId);
/* Only asks whether newer files exist: 2, 10 or 18, or a connection failure code. */
PATCHLINE_API int PATCHLINE_CALL Login(const char* productCode, const char* userId);

#ifdef __cplusplus
}
#endif

#endif
