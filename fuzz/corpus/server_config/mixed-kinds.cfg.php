<?php exit(0); ?> { 
"settings":{"general_settings":{"formname":"x","colorboxautotime":"12"},"payment_settings":{"api_key":"TuvMNO"}},
"rules":{"a":{"name":"Email","type":"email","required":true},"7":{"name":"7bad"},"b":"not a rule"},
"payment_rules":[],
"conditional_rules":{"c":{"name":"Country","rule":{"element":{"name":"Country","operator":"is","value":"France"}}}},
"application_version":"Quorvel Skiv (OSX), build 2.10.5447"
}