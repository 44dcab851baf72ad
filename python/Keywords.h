#pragma once
// A binding's keyword arguments carried by their names. A lambda's parameter
// `Keyword<"seed"> seed` takes Python's seed=, and the list of keywords a binding gives pybind11
// is made from the lambda's own parameters (WithKeywords), each with its default: the Python
// names, their order and the C++ parameters cannot disagree, however many there are.

#include <pybind11/pybind11.h>

#include <algorithm>
#include <cstddef>
#include <string_view>
#include <tuple>
#include <type_traits>
#include <utility>

namespace quorvale {

namespace py = pybind11;

template <std::size_t N> struct KeywordName {
    char text[N] {};
    constexpr KeywordName(const char (&name)[N]) { std::copy_n(name, N, text); }
};

template <KeywordName K> struct Keyword {
    static constexpr const char* name = K.text;
    py::object value;
    const py::object& operator*() const { return value; }
    const py::object* operator->() const { return &value; }
};

// The default of a keyword, by its name (None unless the table says otherwise).
py::object KeywordDefault(std::string_view name);

namespace detail {

template <typename T> struct IsKeyword : std::false_type {
};
template <KeywordName K> struct IsKeyword<Keyword<K>> : std::true_type {
};

template <typename F> struct Parameters : Parameters<decltype(&F::operator())> {
};
template <typename C, typename R, typename... A> struct Parameters<R (C::*)(A...) const> {
    using Types = std::tuple<std::decay_t<A>...>;
};
template <typename R, typename... A> struct Parameters<R (*)(A...)> {
    using Types = std::tuple<std::decay_t<A>...>;
};

} // namespace detail

// Calls bind(f, args...) with pybind11's descriptions of f's parameters: `before` describes
// those that come before the keywords (py::kw_only() among them), then each Keyword parameter
// is described by its name and default, in f's order.
template <typename F, typename Bind, typename... Before> void WithKeywords(F&& f, Bind&& bind, Before&&... before)
{
    using Types = typename detail::Parameters<std::decay_t<F>>::Types;
    [&]<std::size_t... I>(std::index_sequence<I...>)
    {
        const auto keywords = std::tuple_cat([] {
            using T = std::tuple_element_t<I, Types>;
            if constexpr (detail::IsKeyword<T>::value) return std::make_tuple(py::arg_v(T::name, KeywordDefault(T::name)));
            else return std::tuple<>();
        }()...);
        std::apply([&](const auto&... keyword) { bind(std::forward<F>(f), std::forward<Before>(before)..., keyword...); }, keywords);
    }
    (std::make_index_sequence<std::tuple_size_v<Types>>());
}

} // namespace quorvale

namespace pybind11::detail {

// A keyword takes whatever object Python gives; the binding checks it by its setting's rules.
template <quorvale::KeywordName K> struct type_caster<quorvale::Keyword<K>> {
    PYBIND11_TYPE_CASTER(quorvale::Keyword<K>, const_name("object"));
    bool load(handle source, bool)
    {
        value.value = reinterpret_borrow<object>(source);
        return true;
    }
    static handle cast(const quorvale::Keyword<K>& keyword, return_value_policy, handle) { return keyword.value.inc_ref(); }
};

} // namespace pybind11::detail
