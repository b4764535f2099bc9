<?php exit(0); ?> { 
"settings":{
	"build_version" : 5447,
	"data_settings" : 
	{
		"save_database" : 
		{
			"is_present" : true,
			"password" : "db-secret-7Q",
			"username" : "forms"
		}
	},
	"general_settings" : 
	{
		"formname" : "Café order",
		"is_appstore" : "0",
		"timezone" : "Europe/Berlin"
	},
	"redirect_settings" : 
	{
		"confirmpage" : "<p>Thanks \"friend\"</p>",
		"type" : "confirmpage"
	},
	"uid" : "0123456789abcdef0123456789abcdef",
	"validation_report" : "in_line"
},
"rules":{"first_name":{"name":"First_Name","type":"text","label":"Prénom","required":true,"values":[],"maxlength":40}},
"payment_rules":{"size":{"name":"Size","type":"options","label":"Size","invoicetext":"Size","prices":{"Small":"5.00","Large":"9.50"}}},
"conditional_rules":{"size":{"name":"Size","rule":{"element":{"name":"First_Name","operator":"is_not","value":""}},"text":"[First_Name] is not \"\""}},
"application_version":"Quorvel Skiv (OSX), build @BUNDLE_VERSION@"
}