#pragma once

#include <boost/asio/buffer.hpp>
#include <boost/beast/core/buffers_range.hpp>
#include <boost/beast/http/parser.hpp>

#include <string>

namespace velmo::server::http {

namespace bhttp = boost::beast::http;

// A request body that passes through: the parser appends what it reads of the
// body to a string, which the reader empties as it goes. Nothing is reserved
// for the length a request announces, so memory follows what actually arrived.
struct PassingBody {
    using value_type = std::string;

    class reader {
    public:
        template<bool isRequest, class Fields>
        reader(bhttp::header<isRequest, Fields> &, value_type &body) : m_body(body)
        {
        }
        void init(const boost::optional<std::uint64_t> &, boost::beast::error_code &error) { error = {}; }
        template<class ConstBufferSequence>
        std::size_t put(const ConstBufferSequence &buffers, boost::beast::error_code &error)
        {
            std::size_t size = 0;
            for (const auto buffer : boost::beast::buffers_range_ref(buffers)) {
                m_body.append(static_cast<const char *>(buffer.data()), buffer.size());
                size += buffer.size();
            }
            error = {};
            return size;
        }
        void finish(boost::beast::error_code &error) { error = {}; }

    private:
        value_type &m_body;
    };
};

using RequestParser = bhttp::request_parser<PassingBody>;

} // namespace velmo::server::http
