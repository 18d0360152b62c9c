// A request body as the team server reads it: any bytes either make one CBOR map
// (with no key twice and nothing after it) or are refused with ApiError(400);
// then the members the routes take, and a batch's documents, read the same way.
#include "fuzz_checks.h"

#include "api_error.h"
#include "values/cbor_codec.h"
#include "wire.h"

#include <string>

using namespace velmo;
using namespace velmo::server;
using fuzz::require;

namespace {

template<typename Read>
void member(Read read)
{
    try {
        read();
    } catch (const ApiError &error) {
        require(error.status() == 400, "a member is refused with a status other than 400");
    }
}

void readOperations(const QCborMap &body)
{
    member([&] {
        for (const QCborValue &item : wire::array(body, "operations")) {
            const QCborMap op = item.toMap();
            member([&] { (void)wire::text(op, "op"); });
            member([&] { (void)cbor::decodeStrict(wire::bytes(op, "data")); });
        }
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t *data, std::size_t size)
{
    const std::string body(reinterpret_cast<const char *>(data), size);
    QCborMap map;
    try {
        map = wire::parseMap(body);
    } catch (const ApiError &error) {
        require(error.status() == 400, "a body is refused with a status other than 400");
        return 0;
    }
    member([&] { (void)wire::text(map, "email"); });
    member([&] { (void)wire::text(map, "password"); });
    readOperations(map);
    // What the server writes, it reads back as it was (compared as bytes: NaN is
    // not equal to itself).
    try {
        const std::string written = wire::serialize(map);
        require(wire::serialize(wire::parseMap(written)) == written, "a map changes on its way through the wire");
    } catch (const ApiError &) {
        require(false, "the server's own answer is not a body it reads");
    }
    return 0;
}
