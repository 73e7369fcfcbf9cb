/*
 * Maps an ApiResult's error code to an English or Spanish message by a linear search of a fixed
 * table. An unknown code is shown as it stands, after a "Server error" prefix.
 */
#include "app/app.h"

std::string App::errorText(const ApiResult& result) const {
    struct Message {
        const char* code;
        const char* en;
        const char* es;
    };
    static const Message messages[] = {
        {kNetworkCode, "Can't reach the zorvel server. Check your internet connection.",
         "No se puede conectar con el servidor de zorvel. Revisa tu conexión a internet."},
        {"rate_limited", "Too many attempts. Try again later.", "Demasiados intentos. Prueba más tarde."},
        {"not_found", "It no longer exists on the server.", "Ya no existe en el servidor."},
        {kBadDataCode, "The data received is damaged. Try again.",
         "Los datos recibidos están dañados. Inténtalo de nuevo."},
        {kDiskCode, "Can't write to disk. Is it full?", "No se puede escribir en el disco. ¿Está lleno?"},
    };
    for (const Message& m : messages) {
        // result.error is a std::string, so the comparison is by content, not by pointer.
        if (result.error == m.code) return spanish ? m.es : m.en;
    }
    return (spanish ? "Error del servidor: " : "Server error: ") + result.error;
}
