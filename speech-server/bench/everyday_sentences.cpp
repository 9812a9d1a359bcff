#include "figures.hpp"

namespace corvina::speech::bench {

const std::vector<std::string> everyday_sentences{
    "Please remember to lock the back door before you leave for the station tomorrow morning.",
    "The museum opens at nine, but the best paintings are upstairs, far from the crowds.",
    "Our garden was full of roses last summer, and the neighbours came by every evening.",
    "She asked her brother to bring some water and a warm coat for the long walk home.",
    "The children played in the park until the rain started and the sky turned dark.",
    "He wrote a short letter to his mother and put it in the mail before lunch.",
    "We bought fresh bread, cheese and apples at the market on the corner of the street.",
    "The train was late again, so the office meeting started twenty minutes after ten.",
};

} // namespace corvina::speech::bench
